#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "card/bounded_call.h"
#include "card/winscard_binding.h"
#include "host/crypto_preload.h"
#include "host/dialog_runner_choice.h"
#include "host/exit_after_dialogs.h"
#include "host/exit_deadline.h"
#include "host/host_session.h"
#include "host/process_start.h"
#include "host/reply_writer.h"
#include "host/request_queue.h"
#include "host/standard_streams.h"
#include "platform/code_page.h"
#include "platform/settings.h"
#include "platform/system_texts.h"

namespace {

void PrintHelp() {
  std::printf(
      "Usage: kolvane-host [BROWSER ARGUMENTS...]\n\n"
      "The native-messaging host of the Kolvane chip-card component. A browser starts it for a\n"
      "page and speaks to it on standard input and output: each message is a 32-bit length in\n"
      "native byte order followed by that many bytes of UTF-8 JSON. The arguments a browser\n"
      "passes (the calling extension's origin, a parent window, a manifest path) are ignored.\n\n"
      "%s\n"
      "Exit status: 0 when the input ended, 1 when the output went away.\n",
      kolvane::host::SettingsHelp());
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintHelp();
      return 0;
    }
  }
  using namespace kolvane;
  // A reader that went away makes a write fail, which ends the host after releasing its objects.
  host::StartProcess();
  platform::Settings settings;
  std::string settingsError;
  if (!platform::LoadSettings(settings, settingsError)) {
    std::fprintf(stderr, "kolvane-host: %s\n", settingsError.c_str());
  } else {
    // A bank's file that lists pages but no key, or the one settings file without a key.
    for (const platform::Bank& bank : settings.banks) {
      if (!bank.masterKey && (!bank.allowedOrigins.empty() || settings.banks.size() == 1))
        std::fprintf(stderr,
                     "kolvane-host: %s sets no master_key: session keys cannot be checked\n",
                     bank.source.c_str());
    }
  }
  auto codePage = platform::MakeCodePage(settings.codePage);
  if (!codePage) codePage = platform::MakeCodePage(950);
  auto systemTexts = platform::MakeSystemTexts();
  auto dialogs = host::MakeDialogRunner();
  ComponentEnvironment env{*codePage, *systemTexts, settings, *dialogs,
                           card::WinSCardBinding::Process()};
  int status = 0;
  host::ExitDeadline deadline;
  {
    host::HostSession session(env, !settingsError.empty());
    host::ReplyWriter out(host::StandardOutput());
    // End of input ends any open dialog as cancelled; the operation then runs its end steps.
    // One that cannot end does not keep the host past the deadline.
    host::RequestQueue queue(
        host::StandardInput(),
        [&] {
          dialogs->CancelAll();
          deadline.AwaitOrLeave(0);
        },
        [&](const host::RequestQueue::Item& refused) {
          return out.Write(host::HostSession::Refusal(refused));
        });
    // The card commands and closes of every operation run on this one worker, started with the
    // first operation and kept for the host's life.
    card::CommandWorkerHold commandWorker = card::HoldCommandWorker();
    session.OnOperation([&](const std::string& member) {
      queue.StartReading();
      if (commandWorker) card::StartCommandWorker(*commandWorker);
      // Every operation shows a dialog: the toolkit starts while its first card steps run.
      // What those steps load comes first (GenerateTAC and Login bind the PC/SC library before
      // any card access, Transact uses Login's), so that loading the toolkit, which holds the
      // dynamic loader meanwhile, does not hold them up.
      host::AwaitCrypto();
      // A library that fails here fails again, and is reported, when the operation binds it.
      if (member != "Transact") static_cast<void>(env.binding.Load(settings.pcscLibrary));
      dialogs->Prepare();
    });
    for (bool prepared = false;;) {
      host::RequestQueue::Item item = queue.Next();
      if (item.status == host::FrameStatus::End) break;
      if (!out.Write(session.Handle(item.frame))) break;
      // Once the page pauses, the cipher the operations need loads on a thread of its own, off
      // the path of the requests.
      if (!prepared && queue.QuietFor(std::chrono::milliseconds(1))) {
        host::PreloadCrypto();
        prepared = true;
      }
    }
    if (out.Gone()) status = 1;
    session.ReleaseAll();
    // Leaving does not wait for a cryptography nobody will use.
    host::AbandonCryptoPreload();
    deadline.Finished();
    if (status != 0) {
      // The browser is gone but input may stay open: leave without waiting for the reader.
      queue.Abandon();
      std::fflush(stderr);
      std::_Exit(status);
    }
  }
  host::ExitAfterDialogs(std::move(dialogs), status);
}
