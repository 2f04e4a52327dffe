// The bank's server in Node, from the installed package: a fresh session key for a transaction
// under the master key given on the command line, printed as JSON.
import { makeSessionKey } from "kolvane/server";

console.log(JSON.stringify(makeSessionKey(process.argv[2])));
