/*
 * Draws once, ahead of time, what the dialogs will need: the background is fetched, then the base
 * units, prompts and control texts of four templates go through a throwaway image, and a button
 * last.
 */
#include "dialogs/qt/warm_up.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include "dialogs/dialog_template.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/qt/background.h"
#include "dialogs/qt/fonts.h"

namespace kolvane::dialogs {
namespace {

// The length is passed along because a string_view need not end in a null.
QString Text(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void WarmUp() {
  BackgroundImage();
  // Nobody sees this picture, so the texts may overprint each other and run past its 64 pixels.
  QImage canvas(64, 32, QImage::Format_RGB32);
  for (const DialogTemplate* dialog : {&PinEntryTemplate(), &ReaderSelectTemplate(),
                                       &AccountConfirmTemplate(), &CardPromptTemplate()}) {
    DialogBaseUnits(*dialog);
    QPainter painter(&canvas);
    painter.setFont(DialogFont(*dialog));
    for (std::string_view text :
         {std::string_view("0123456789*"), kPinDefaultPrompt, kPinKeypadLabel, kReaderPrompt,
          kAccountPrompt, kNoticeDefaultPrompt, kReinsertDefaultPrompt})
      painter.drawText(0, 16, Text(text));
    for (const ControlTemplate& c : dialog->controls) painter.drawText(0, 16, Text(c.text));
  }
  // A button painted once brings in the style and its caches.
  QPushButton button(QStringLiteral("OK"));
  button.resize(75, 23);
  button.render(&canvas);
}

}  // namespace kolvane::dialogs
