/*
 * Wraps the given text in a bare document and keeps the unwrapped text for Body().
 */
#include "dialogs/qt/html_view.h"

namespace kolvane::dialogs {

HtmlView::HtmlView(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  setReadOnly(true);
}

void HtmlView::SetHtml(const std::string& body) {
  m_body = QString::fromStdString(body);
  setHtml(QStringLiteral("<html><head></head><body>") + m_body + QStringLiteral("</body></html>"));
}

// The invalid variant leaves images and style sheets named by the page unresolved.
QVariant HtmlView::loadResource(int, const QUrl&) { return {}; }

}  // namespace kolvane::dialogs
