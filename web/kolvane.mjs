// The page library as an ES module: import { Kolvane } from "./kolvane.mjs".
import "./kolvane.js";

export const Kolvane = globalThis.Kolvane;
export default Kolvane;
