// Types of the page library as an ES module (kolvane.mjs): the same as the global script's.
export * from "./kolvane.js";
export { default } from "./kolvane.js";
