/*
 * Builds a template's font and measures it for the base units that scale its layout, so
 * substitutions must be installed before a window is built.
 */
#include "dialogs/qt/fonts.h"

#include <QFontMetrics>
#include <QString>

namespace kolvane::dialogs {

void InstallFontSubstitutions() {
  const QString ming = QStringLiteral("AR PL UMing TW");
  for (const char* face : {"細明體", "新細明體", "MingLiU", "PMingLiU"}) {
    QFont::insertSubstitution(QString::fromUtf8(face), ming);
  }
}

QFont DialogFont(const DialogTemplate& dialog) {
  QFont font(
      QString::fromUtf8(dialog.fontFace.data(), static_cast<qsizetype>(dialog.fontFace.size())));
  // Adding half the divisor rounds to the nearest pixel: 11 points give (1056 + 36) / 72 = 15.
  font.setPixelSize((dialog.pointSize * 96 + 36) / 72);
  return font;
}

BaseUnits DialogBaseUnits(const DialogTemplate& dialog) {
  QFontMetrics metrics(DialogFont(dialog));
  return BaseUnitsFromMetrics(
      metrics.horizontalAdvance(QString::fromLatin1(
          kBaseUnitSample.data(), static_cast<qsizetype>(kBaseUnitSample.size()))),
      metrics.height());
}

}  // namespace kolvane::dialogs
