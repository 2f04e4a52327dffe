#pragma once

namespace kolvane::cli {

// Each subcommand of `kolvane` takes the arguments after its name (argv[0] is the subcommand)
// and returns the process exit status: 0 success, 1 failure, 2 usage error.
int RunGentac(int argc, char** argv);
int RunConfirm(int argc, char** argv);
int RunAmount(int argc, char** argv);
int RunKey(int argc, char** argv);
int RunDecrypt(int argc, char** argv);
int RunPreview(int argc, char** argv);
int RunCall(int argc, char** argv);
int RunRegister(int argc, char** argv);
int RunUnregister(int argc, char** argv);
int RunDoctor(int argc, char** argv);

}  // namespace kolvane::cli
