#pragma once
#include <QTextBrowser>

namespace kolvane::dialogs {

// Shows a page given as text as the body of an empty document. Loads nothing from anywhere
// and follows no links.
class HtmlView : public QTextBrowser {
 public:
  explicit HtmlView(QWidget* parent);
  void SetHtml(const std::string& body);
  const QString& Body() const { return m_body; }
  QVariant loadResource(int type, const QUrl& name) override;

 private:
  QString m_body;
};

}  // namespace kolvane::dialogs
