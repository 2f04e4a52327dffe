// The floor of the dialogs: a minimal Qt program that shows a dialog like the PIN keypad at
// once and, when it is accepted, one like the confirmation with its page. Exits when the
// second dialog ends or its input closes.
#include <unistd.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>

namespace {

// Builds the first dialog without showing it. It has no parent, so the caller must delete it; the
// widgets and layouts inside belong to the dialog.
QDialog* PinLike() {
  auto* dialog = new QDialog;
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(new QLabel(QString::fromUtf8("請輸入晶片金融卡密碼:")));
  auto* edit = new QLineEdit;
  edit->setEchoMode(QLineEdit::Password);
  layout->addWidget(edit);
  auto* grid = new QGridLayout;
  for (int digit = 0; digit < 10; ++digit)
    grid->addWidget(new QPushButton(QString::number(digit)), digit / 4, digit % 4);
  layout->addLayout(grid);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  // Keys typed into the window go to the PIN field without a click.
  edit->setFocus();
  return dialog;
}

QDialog* ConfirmLike() {
  auto* dialog = new QDialog;
  auto* layout = new QVBoxLayout(dialog);
  auto* accounts = new QComboBox;
  accounts->addItems({"8220001234567890", "8220009876543210"});
  layout->addWidget(accounts);
  layout->addWidget(
      new QLabel(QString::fromUtf8("<TABLE><TR><TD width=100>Amount</TD><TD>1,000.00</TD></TR>"
                                   "<TR><TD width=100>Bank</TD><TD>822</TD></TR></TABLE>")));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  layout->addWidget(buttons);
  return dialog;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Watches the input from within the event loop, so a closed pipe ends the program even while a
  // dialog is open.
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [] {
    char c;
    // End of file reads as 0 and quits; a byte that does arrive is discarded.
    if (read(STDIN_FILENO, &c, 1) <= 0) QApplication::quit();
  });
  QDialog* pin = PinLike();
  // The finished signal comes for OK and Cancel alike, so either one leads to the second dialog.
  // That dialog is built only now, which puts its construction inside the time from PIN OK to
  // confirmation painted.
  QObject::connect(pin, &QDialog::finished, [pin] {
    // Deletion is deferred because the dialog is still emitting this signal.
    pin->deleteLater();
    QDialog* confirm = ConfirmLike();
    QObject::connect(confirm, &QDialog::finished, [] { QApplication::quit(); });
    confirm->show();
  });
  pin->show();
  // Neither dialog blocks: both are shown with show(), and this single loop serves them and the
  // notifier.
  return QApplication::exec();
}
