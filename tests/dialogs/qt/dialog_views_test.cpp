// The real Qt dialogs, driven through their widgets under the offscreen platform.
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QtTest>

#include "dialogs/qt/account_confirm_window.h"
#include "dialogs/qt/card_prompt_window.h"
#include "dialogs/qt/choice_window.h"
#include "dialogs/qt/color_label_widget.h"
#include "dialogs/qt/fonts.h"
#include "dialogs/qt/html_view.h"
#include "dialogs/qt/message_box.h"
#include "dialogs/qt/pin_digit_button.h"
#include "dialogs/qt/pin_edit.h"
#include "dialogs/qt/pin_entry_window.h"

using namespace kolvane::dialogs;

namespace {

// Builds the expected block: two digits to a byte, first digit in the high half, F wherever no
// digit stands. "9081726" becomes 90 81 72 6F and four bytes of FF. The input may hold only
// digits, 16 at most, or the index leaves the array.
QByteArray Packed(const QByteArray& digits) {
  QByteArray b(8, char(0xFF));
  for (int i = 0; i < digits.size(); ++i) {
    unsigned char d = static_cast<unsigned char>(digits[i] - '0');
    // The byte is handled as unsigned because plain char may be signed, and masking and shifting
    // should work on values from 0 to 255.
    unsigned char& byte = reinterpret_cast<unsigned char&>(b[i / 2]);
    byte = i % 2 == 0 ? static_cast<unsigned char>((d << 4) | 0xF)
                      : static_cast<unsigned char>((byte & 0xF0) | d);
  }
  return b;
}

// Can be read after the window has closed, as long as the object lives. The bytes are copied into
// the array, so the local block may go. The tests expect eight bytes of FF when no PIN was
// accepted.
QByteArray Block(const PinEntryWindow& w) {
  PinBlock block;
  w.GetPinBlock(block);
  return QByteArray(reinterpret_cast<const char*>(block.data()), 8);
}

// Shows `w` as the active window, as a user finds it.
bool Activate(QWidget& w) {
  w.show();
  w.activateWindow();
  // Focus and Tab order work only in the active window, and activation arrives through the event
  // loop, so it has to be waited for. False means that it did not come in time.
  return QTest::qWaitForWindowActive(&w);
}

// One editing step: "type:DIGITS" typed on the keyboard, "click:DIGITS" on the keypad, or a key
// with its modifiers as QKeySequence spells it ("Shift+Backspace").
void Step(PinEntryWindow& w, const QString& step) {
  if (step.startsWith("type:")) {
    QTest::keyClicks(w.Edit(), step.mid(5));
  } else if (step.startsWith("click:")) {
    // Looks up the key by the digit it shows, since each window deals its own layout.
    for (QChar c : step.mid(6)) QTest::mouseClick(w.KeyShowing(c.digitValue()), Qt::LeftButton);
  } else {
    QKeySequence sequence(step);
    // A name that does not parse to exactly one key stroke fails here. The check returns from Step
    // alone, so the calling test goes on to its own checks with the failure already recorded.
    QVERIFY2(sequence.count() == 1, qPrintable(step));
    QTest::keyClick(w.Edit(), sequence[0].key(), sequence[0].keyboardModifiers());
  }
}

// The kinds of dialog window, made as the runner makes them.
std::unique_ptr<DialogWindow> MakeWindow(const QString& kind, RandomSource& random) {
  if (kind == "reader") return std::unique_ptr<DialogWindow>(MakeReaderSelectWindow({"A", "B"}));
  if (kind == "pin") return std::make_unique<PinEntryWindow>("", random);
  if (kind == "confirm")
    return std::make_unique<AccountConfirmWindow>(ConfirmRequest{{"2222"}, "<p>x</p>", 0x66FF});
  if (kind == "reinsert") return std::make_unique<CardPromptWindow>(CardPromptRequest{});
  // Any other kind ends here as well, so a new kind needs its own branch above, or its rows would
  // test the notice.
  return std::make_unique<CardPromptWindow>(CardPromptRequest{CardPromptKind::Notice, ""});
}

}  // namespace

// Qt Test runs each private slot as a test and calls it once for every row that the slot of the
// same name ending in _data adds. The helpers sit outside the slots section so that they are not
// run as tests. The tests share only the random source, which PIN windows take by reference, so it
// has to outlive them; each test makes its own window.
class DialogViewsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<RandomSource> m_random = MakeSystemRandomSource();

  std::unique_ptr<PinEntryWindow> OpenPin() {
    auto w = std::make_unique<PinEntryWindow>("", *m_random);
    // open() returns at once, unlike exec(), which would hold the test in the dialog's own loop
    // until somebody closed it.
    w->open();
    return w;
  }
  void Click(PinEntryWindow& w, const QByteArray& digits) {
    for (char c : digits) QTest::mouseClick(w.KeyShowing(c - '0'), Qt::LeftButton);
  }
  void Ok(DialogWindow& w) { QTest::mouseClick(w.Button(kIdOk), Qt::LeftButton); }

 private slots:
  // Qt Test calls this once before the first test, so the font substitutions are in place before a
  // window is built or measured.
  void initTestCase() { InstallFontSubstitutions(); }

  // Ten digits found on ten different buttons leave no button with two digits and none without
  // one.
  void keypadShowsEachDigitOnce() {
    auto w = OpenPin();
    QSet<int> ids;
    for (int d = 0; d <= 9; ++d) {
      QVERIFY(w->KeyShowing(d));
      ids.insert(w->KeyShowing(d)->Id());
    }
    QCOMPARE(ids.size(), 10);
  }

  void pinBlocks_data() {
    QTest::addColumn<QByteArray>("digits");
    QTest::addColumn<bool>("typed");
    // The shortest PIN, an odd length that leaves half a byte unused, and the longest. Each runs
    // through the mouse and through the keyboard, which must give the same block.
    for (const char* pin : {"123456", "9081726", "012345678901"}) {
      QTest::addRow("%s clicked", pin) << QByteArray(pin) << false;
      QTest::addRow("%s typed", pin) << QByteArray(pin) << true;
    }
  }
  void pinBlocks() {
    QFETCH(QByteArray, digits);
    QFETCH(bool, typed);
    auto w = OpenPin();
    if (typed) {
      QTest::keyClicks(w->Edit(), QString::fromLatin1(digits));
    } else {
      Click(*w, digits);
    }
    // The edit shows one asterisk per digit and never the digits themselves; these can be checked
    // only through the block.
    QCOMPARE(w->Edit()->text(), QString(digits.size(), '*'));
    Ok(*w);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(Block(*w), Packed(digits));
  }

  void lettersAndOtherCharactersDropped() {
    auto w = OpenPin();
    // Only the six digits count. The typed '*' matters most: if it went through, it would look
    // like a recorded key although no digit stands behind it.
    QTest::keyClicks(w->Edit(), "1a2 B3.4-5*6");
    // Sent as a hand-made event with key code 0, because keyClicks goes through Latin-1 and could
    // not deliver this character.
    QKeyEvent wide(QEvent::KeyPress, 0, Qt::NoModifier, QString("中"));
    QApplication::sendEvent(w->Edit(), &wide);
    QCOMPARE(w->Edit()->text(), QString("******"));
    // Return in the edit acts as OK, so no button is clicked here.
    QTest::keyClick(w->Edit(), Qt::Key_Return);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(Block(*w), Packed("123456"));
  }

  void editing_data() {
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<int>("selStart");
    QTest::addColumn<int>("selLength");  // 0: caret at selStart; -1: leave the caret at the end
    QTest::addColumn<int>("key");        // Qt key, or a digit character for a keypad click
    QTest::addColumn<QByteArray>("pin");
    QTest::newRow("backspace after second")
        << QByteArray("1234567") << 2 << 0 << int(Qt::Key_Backspace) << QByteArray("134567");
    QTest::newRow("delete at end")
        << QByteArray("123456") << 0 << -1 << int(Qt::Key_Delete) << QByteArray("123456");
    QTest::newRow("delete at caret")
        << QByteArray("1234567") << 0 << 0 << int(Qt::Key_Delete) << QByteArray("234567");
    QTest::newRow("backspace over selection")
        << QByteArray("123456789") << 2 << 3 << int(Qt::Key_Backspace) << QByteArray("126789");
    QTest::newRow("delete over selection")
        << QByteArray("123456789") << 0 << 3 << int(Qt::Key_Delete) << QByteArray("456789");
    QTest::newRow("click replaces selection")
        << QByteArray("12345678") << 1 << 3 << int('0') << QByteArray("105678");
    // The caret stands after the 3, so the 9 goes between 3 and 4 and the recorded keys must shift
    // along with the asterisks.
    QTest::newRow("click in middle")
        << QByteArray("123456") << 3 << 0 << int('9') << QByteArray("1239456");
    QTest::newRow("backspace at twelve") << QByteArray("123456789012") << 12 << 0
                                         << int(Qt::Key_Backspace) << QByteArray("12345678901");
    QTest::newRow("delete at twelve")
        << QByteArray("123456789012") << 0 << 0 << int(Qt::Key_Delete) << QByteArray("23456789012");
    // No selection and a caret at the end: the click must leave both the edit and the twelve
    // recorded keys as they are.
    QTest::newRow("thirteenth click dropped")
        << QByteArray("123456789012") << 0 << -1 << int('3') << QByteArray("123456789012");
  }
  void editing() {
    QFETCH(QByteArray, typed);
    QFETCH(int, selStart);
    QFETCH(int, selLength);
    QFETCH(int, key);
    QFETCH(QByteArray, pin);
    auto w = OpenPin();
    QTest::keyClicks(w->Edit(), QString::fromLatin1(typed));
    // Start 2 and length 3 in "123456789" select 3, 4 and 5, so Backspace leaves "126789". Length
    // 0 only moves the caret, and -1 leaves it behind the last typed digit.
    if (selLength > 0) w->Edit()->setSelection(selStart, selLength);
    if (selLength == 0) w->Edit()->setCursorPosition(selStart);
    // Qt's codes for Backspace and Delete lie far above the character codes '0' to '9', so one
    // column can hold both sorts without a clash.
    if (key >= '0' && key <= '9') {
      QTest::mouseClick(w->KeyShowing(key - '0'), Qt::LeftButton);
    } else {
      QTest::keyClick(w->Edit(), Qt::Key(key));
    }
    // Checked before OK, so a field of the wrong length shows up as such and not as a refused PIN.
    QCOMPARE(w->Edit()->text().size(), pin.size());
    Ok(*w);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(Block(*w), Packed(pin));
  }

  // After every step the edit holds one asterisk per recorded key, and OK sends the digits that
  // the user put on screen.
  void editingSequencesKeepFieldAndKeysInStep_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QByteArray>("pin");
    // The caret stops after the 2, Shift+Backspace removes it, and the last Backspace takes the 7.
    // Five digits remain, which is too few, so this row ends in the warning and not in an accepted
    // PIN.
    QTest::newRow("shift+backspace in the middle")
        << QStringList{"type:1234567",    "Home", "Right",    "Right",
                       "Shift+Backspace", "End",  "Backspace"}
        << QByteArray("13456");
    // The same steps with one more digit reach six and are accepted, which shows that the right
    // two keys were removed.
    QTest::newRow("shift+backspace in the middle, then one more digit")
        << QStringList{"type:1234567",    "Home", "Right",     "Right",
                       "Shift+Backspace", "End",  "Backspace", "click:8"}
        << QByteArray("134568");
    // Shift+Left selects the second 7, and Shift is still down when Backspace follows. The key
    // must delete the selection as it would without Shift.
    QTest::newRow("stray digit selected and removed with shift held")
        << QStringList{"type:12345677", "Shift+Left", "Shift+Backspace"} << QByteArray("1234567");
    QTest::newRow("shift+delete at the start")
        << QStringList{"type:1234567", "Home", "Shift+Delete"} << QByteArray("234567");
    // Two steps to the right select 1 and 2, and both go at once. Shift+Delete is also a common
    // shortcut for cutting, so it must reach the recorded keys as a plain deletion.
    QTest::newRow("shift+delete over a selection")
        << QStringList{"type:123456789", "Home", "Shift+Right", "Shift+Right", "Shift+Delete"}
        << QByteArray("3456789");
    // Ctrl, Alt and Meta with these keys can mean deleting a word or more. They are ignored in
    // both the field and the record, so all seven digits stay.
    QTest::newRow("other modifiers do nothing") << QStringList{"type:1234567",
                                                               "Ctrl+Backspace",
                                                               "Alt+Backspace",
                                                               "Meta+Backspace",
                                                               "Home",
                                                               "Ctrl+Delete",
                                                               "Alt+Delete",
                                                               "Ctrl+Shift+Backspace",
                                                               "Ctrl+Shift+Delete"}
                                                << QByteArray("1234567");
    // Nothing stands before the caret, with or without Shift, so neither key may shorten the field
    // or drop a recorded digit.
    QTest::newRow("shift+backspace at the start does nothing")
        << QStringList{"type:123456", "Home", "Shift+Backspace", "Backspace"}
        << QByteArray("123456");
    // Two steps left put the caret before the 8, and Shift+Home selects the first seven digits.
    // The 0 replaces them, leaving "089" with the caret after the 0, where 12345 goes in to give
    // "01234589".
    QTest::newRow("selection to home replaced by a typed digit")
        << QStringList{"type:123456789", "Left", "Left", "Shift+Home", "type:0", "type:12345"}
        << QByteArray("01234589");
    // Only the 1 stays outside the selection. The click on 0 gives "10", and the next five clicks
    // follow at the caret, so a click must leave the caret behind the new digit.
    QTest::newRow("selection to end replaced by a keypad click")
        << QStringList{"type:12345678", "Home", "Right", "Shift+End", "click:0", "click:98765"}
        << QByteArray("1098765");
    // An emptied field must also leave an empty record, or old digits would come back in front of
    // the new ones.
    QTest::newRow("everything selected and deleted, then typed anew")
        << QStringList{"type:123456789", "Home", "Shift+End", "Delete", "type:654321"}
        << QByteArray("654321");
    // The thirteenth digit and the click on 4 are dropped. With 1 selected, both 9s are dropped
    // too, because twelve keys are held, and the selection has to survive that: Shift+Backspace
    // then removes the 1. With eleven left the next 9 fits at the start, and the final 5 is again
    // one too many.
    QTest::newRow("overflow past twelve, then corrected")
        << QStringList{"type:1234567890123", "click:4", "Home", "Shift+Right", "type:9", "click:9",
                       "Shift+Backspace",    "type:9",  "End",  "type:5"}
        << QByteArray("923456789012");
    // The first removal takes the final 2 and leaves eleven digits. Left and Shift+Left then
    // select the 0 before the last 1, and removing it gives "1234567891".
    QTest::newRow("backspace at twelve with shift")
        << QStringList{"type:123456789012", "Shift+Backspace", "Left", "Shift+Left",
                       "Shift+Backspace"}
        << QByteArray("1234567891");
  }
  void editingSequencesKeepFieldAndKeysInStep() {
    QFETCH(QStringList, steps);
    QFETCH(QByteArray, pin);
    auto w = OpenPin();
    for (const QString& step : steps) {
      Step(*w, step);
      // Compared after every step, so that the message names the step that broke the match; two
      // later errors could otherwise cancel out.
      QVERIFY2(w->Edit()->text().size() == w->RecordedKeys(),
               qPrintable(QString("after %1: %2 asterisks, %3 keys")
                              .arg(step)
                              .arg(w->Edit()->text().size())
                              .arg(w->RecordedKeys())));
    }
    QCOMPARE(w->Edit()->text(), QString(pin.size(), '*'));
    Ok(*w);
    // Rows that end below the minimum expect a warning, an open window and a block without digits.
    // The early return skips the checks for an accepted PIN.
    if (pin.size() < PinEntryDialog::kMinDigits) {
      QVERIFY(w->findChild<QMessageBox*>("pinWarning"));
      QVERIFY(w->isVisible());
      QCOMPARE(Block(*w), QByteArray(8, char(0xFF)));
      return;
    }
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(Block(*w), Packed(pin));
  }

  void typedDigitReplacesSelection() {
    auto w = OpenPin();
    QTest::keyClicks(w->Edit(), "12345678");
    // Start 1 and length 3 cover 2, 3 and 4, so the typed 0 leaves "105678".
    w->Edit()->setSelection(1, 3);
    QTest::keyClicks(w->Edit(), "0");
    QCOMPARE(w->Edit()->text(), QString("******"));
    Ok(*w);
    QCOMPARE(Block(*w), Packed("105678"));
  }

  // The limit holds for both ways in: the typed 3 and the clicked 4 each come after twelve digits
  // and are dropped.
  void twelveDigitLimit() {
    auto w = OpenPin();
    QTest::keyClicks(w->Edit(), "1234567890123");
    Click(*w, "4");
    QCOMPARE(w->Edit()->text(), QString(12, '*'));
    Ok(*w);
    QCOMPARE(Block(*w), Packed("123456789012"));
  }

  void shortPinWarnsAndStaysOpen() {
    auto w = OpenPin();
    Click(*w, "12345");
    Ok(*w);
    // The warning is found as a child of the window by its object name. It must not block in a
    // loop of its own, or the click on OK would not return and this line would never run.
    auto* box = w->findChild<QMessageBox*>("pinWarning");
    QVERIFY(box);
    QCOMPARE(box->text(), QString("用戶晶片金融卡密碼最少6碼，最大12碼"));
    QCOMPARE(box->windowTitle(), QString("輸入用戶PIN碼"));
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QVERIFY(w->isVisible());
    // Cancel here closes only the warning. The PIN window stays open with its five digits, so one
    // more digit completes the PIN.
    box->button(QMessageBox::Cancel)->click();
    QVERIFY(w->isVisible());
    QCOMPARE(w->Edit()->text(), QString(5, '*'));
    Click(*w, "6");
    Ok(*w);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(Block(*w), Packed("123456"));
  }

  // Clear must empty the record together with the field: were the six keys kept, OK could still
  // accept a PIN that the user no longer sees.
  void clearThenOkWarns() {
    auto w = OpenPin();
    Click(*w, "123456");
    QTest::mouseClick(w->Button(kIdClear), Qt::LeftButton);
    QCOMPARE(w->Edit()->text(), QString());
    Ok(*w);
    QVERIFY(w->findChild<QMessageBox*>("pinWarning"));
    QVERIFY(w->isVisible());
  }

  // Keys sent to the window rather than the edit must not be passed on to the edit. The digits
  // typed afterwards make up the whole block, so a stray 5 or 7 would show in it.
  void digitSentToWindowRecordsNothing() {
    auto w = OpenPin();
    for (const char* text : {"5", "e", "a"}) {
      QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(text));
      QApplication::sendEvent(w.get(), &press);
    }
    QTest::keyClick(w.get(), Qt::Key_7);
    QCOMPARE(w->Edit()->text(), QString());
    QTest::keyClicks(w->Edit(), "246810");
    Ok(*w);
    QCOMPARE(Block(*w), Packed("246810"));
  }

  void pasteAndOtherInputRecordNothing() {
    auto w = OpenPin();
    QTest::keyClicks(w->Edit(), "12");
    // The clipboard holds digits on purpose: a paste that got through would look like valid input.
    // Two digits are typed first, so cutting, undoing or deleting would show as well.
    QGuiApplication::clipboard()->setText("345678");
    QTest::keyClick(w->Edit(), Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(w->Edit(), Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(w->Edit(), Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(w->Edit(), Qt::Key_X, Qt::ControlModifier);
    QTest::keyClick(w->Edit(), Qt::Key_Backspace, Qt::ControlModifier);
    QTest::mouseClick(w->Edit(), Qt::MiddleButton);
    // Input methods deliver finished text without key presses, and so bypass a filter that looks
    // at keys alone.
    QInputMethodEvent commit;
    commit.setCommitString("99");
    QApplication::sendEvent(w->Edit(), &commit);
    QMimeData mime;
    mime.setText("777");
    // Dropped text is another way into the field that involves no key.
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->Edit(), &drop);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5),
                           w->Edit()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w->Edit(), &menu);
    // No popup means that the edit opened no context menu, which could otherwise offer Paste or
    // Undo.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
    QCOMPARE(w->Edit()->text(), QString("**"));
    // The two original digits and these four must give exactly "123456", which rules out recorded
    // keys that the asterisks do not show.
    QTest::keyClicks(w->Edit(), "3456");
    Ok(*w);
    QCOMPARE(Block(*w), Packed("123456"));
  }

  void escapeCancels() {
    auto w = OpenPin();
    Click(*w, "123456");
    QTest::keyClick(w->Edit(), Qt::Key_Escape);
    QCOMPARE(w->result(), int(QDialog::Rejected));
    QVERIFY(!w->isVisible());
    // Six digits would have been enough for a PIN, but after a cancel the block holds none of
    // them.
    QCOMPARE(Block(*w), QByteArray(8, char(0xFF)));
  }

  void readersSortedFirstPreselected() {
    // "reader a" and "Reader A" tie when case is ignored and keep the order given, so "reader a"
    // comes first. It stands at index 1 of the caller's list, and that is the number Chosen()
    // returns, not row 0.
    std::unique_ptr<ChoiceWindow> w(MakeReaderSelectWindow({"Reader B", "reader a", "Reader A"}));
    w->open();
    QStringList shown;
    for (int i = 0; i < w->List()->count(); ++i) shown << w->List()->itemText(i);
    QCOMPARE(shown, QStringList({"reader a", "Reader A", "Reader B"}));
    QCOMPARE(w->List()->currentIndex(), 0);
    QCOMPARE(w->Label()->Text(), QString("請選擇讀卡機："));
    QCOMPARE(w->Label()->Color(), QColor(255, 102, 0));
    QTest::keyClick(w->List(), Qt::Key_Return);
    QCOMPARE(w->result(), int(QDialog::Accepted));
    QCOMPARE(w->Chosen(), std::optional<size_t>(1));
  }

  void readerChosenByUser() {
    std::unique_ptr<ChoiceWindow> w(MakeReaderSelectWindow({"Reader B", "Reader A"}));
    w->open();
    // Row 1 shows "Reader B", which the caller gave first, so the answer is 0.
    w->List()->setCurrentIndex(1);
    Ok(*w);
    QCOMPARE(w->Chosen(), std::optional<size_t>(0));
  }

  void accountsInCardOrderWithPage() {
    ConfirmRequest request{{"2222", "1111"}, "<p>轉帳金額</p>", 0x00FF0000};
    AccountConfirmWindow w(request);
    w.open();
    // Accounts keep the order of the request, unlike readers. Sorting would put "1111" first and
    // preselect another account to pay from.
    QCOMPARE(w.List()->itemText(0), QString("2222"));
    QCOMPARE(w.List()->itemText(1), QString("1111"));
    QCOMPARE(w.List()->currentIndex(), 0);
    QCOMPARE(w.Label()->Text(), QString("請選擇轉出帳號："));
    // The request's colour has red in the lowest byte and blue in the third, so 0x00FF0000 is pure
    // blue.
    QCOMPARE(w.Label()->Color(), QColor(0, 0, 255));
    QCOMPARE(w.Page()->Body(), QString("<p>轉帳金額</p>"));
    // The body is compared as source text; this line shows that the page really renders it.
    QVERIFY(w.Page()->toPlainText().contains("轉帳金額"));
    Ok(w);
    QCOMPARE(w.Chosen(), std::optional<size_t>(0));
  }

  void cancelYieldsNothing_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("button") << false;
    QTest::newRow("escape") << true;
  }
  void cancelYieldsNothing() {
    QFETCH(bool, escape);
    std::unique_ptr<ChoiceWindow> reader(MakeReaderSelectWindow({"A", "B"}));
    AccountConfirmWindow confirm({{"2222"}, "", 0x000066FF});
    // Both windows have a preselected row, so an empty Chosen() after the cancel shows that the
    // selection alone does not count as a choice.
    for (DialogWindow* w :
         {static_cast<DialogWindow*>(reader.get()), static_cast<DialogWindow*>(&confirm)}) {
      w->open();
      if (escape) {
        QTest::keyClick(w, Qt::Key_Escape);
      } else {
        QTest::mouseClick(w->Button(kIdCancel), Qt::LeftButton);
      }
      QCOMPARE(w->result(), int(QDialog::Rejected));
    }
    QCOMPARE(reader->Chosen(), std::nullopt);
    QCOMPARE(confirm.Chosen(), std::nullopt);
  }

  void emptyAccountListOkChoosesNothing() {
    AccountConfirmWindow w({{}, "", 0x000066FF});
    w.open();
    Ok(w);
    // OK with nothing to choose ends as a cancel, so a caller that sees Accepted can rely on a
    // choice being there.
    QCOMPARE(w.result(), int(QDialog::Rejected));
    QCOMPARE(w.Chosen(), std::nullopt);
  }

  void cardPromptEnterIsOk() {
    CardPromptWindow w({CardPromptKind::Reinsert, ""});
    w.open();
    QCOMPARE(w.Label()->Text(), QString("為加強網路交易安全，請重新插入晶片金融卡"));
    // The key goes to the window itself, where no button has the focus, and counts as OK.
    QTest::keyClick(&w, Qt::Key_Return);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    CardPromptWindow notice({CardPromptKind::Notice, ""});
    notice.open();
    QTest::mouseClick(notice.Button(kIdCancel), Qt::LeftButton);
    QCOMPARE(notice.result(), int(QDialog::Rejected));
  }

  // Enter and Space press the focused button; on no button Enter is OK. PIN dialogs hold six
  // typed digits first.
  void keysPressTheFocusedButton_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("focus");  // object name; empty: the window itself
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("outcome");  // ok, cancel, cleared (still open), key (seventh digit)
    // Both list windows share their rows. Enter in the list confirms, but on the Cancel button it
    // must cancel and not fall back to a default OK.
    for (const char* kind : {"reader", "confirm"}) {
      QTest::addRow("%s list enter", kind) << kind << "list" << int(Qt::Key_Return) << "ok";
      QTest::addRow("%s ok enter", kind) << kind << "button1" << int(Qt::Key_Return) << "ok";
      QTest::addRow("%s cancel enter", kind)
          << kind << "button2" << int(Qt::Key_Return) << "cancel";
      QTest::addRow("%s cancel keypad enter", kind)
          << kind << "button2" << int(Qt::Key_Enter) << "cancel";
      QTest::addRow("%s cancel space", kind) << kind << "button2" << int(Qt::Key_Space) << "cancel";
      QTest::addRow("%s ok space", kind) << kind << "button1" << int(Qt::Key_Space) << "ok";
    }
    QTest::newRow("pin edit enter") << "pin"
                                    << "pinEdit" << int(Qt::Key_Return) << "ok";
    QTest::newRow("pin ok enter") << "pin"
                                  << "button1" << int(Qt::Key_Return) << "ok";
    QTest::newRow("pin clear enter") << "pin"
                                     << "button3" << int(Qt::Key_Return) << "cleared";
    QTest::newRow("pin cancel enter") << "pin"
                                      << "button2" << int(Qt::Key_Return) << "cancel";
    // Which digit this key carries is left to chance, so the test can check only that a seventh
    // one was added.
    QTest::newRow("pin key enter") << "pin"
                                   << "key1002" << int(Qt::Key_Return) << "key";
    QTest::newRow("pin clear space") << "pin"
                                     << "button3" << int(Qt::Key_Space) << "cleared";
    QTest::newRow("pin cancel space") << "pin"
                                      << "button2" << int(Qt::Key_Space) << "cancel";
    QTest::newRow("pin key space") << "pin"
                                   << "key1011" << int(Qt::Key_Space) << "key";
    for (const char* kind : {"reinsert", "notice"}) {
      QTest::addRow("%s no button enter", kind) << kind << "" << int(Qt::Key_Return) << "ok";
      QTest::addRow("%s cancel enter", kind)
          << kind << "button2" << int(Qt::Key_Return) << "cancel";
      QTest::addRow("%s cancel space", kind) << kind << "button2" << int(Qt::Key_Space) << "cancel";
    }
  }
  void keysPressTheFocusedButton() {
    QFETCH(QString, kind);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(QString, outcome);
    auto w = MakeWindow(kind, *m_random);
    QVERIFY(Activate(*w));
    auto* pin = dynamic_cast<PinEntryWindow*>(w.get());
    // Six digits make OK acceptable and let the other outcomes be told apart: 0 keys after Clear,
    // 7 after a keypad key.
    if (pin) QTest::keyClicks(pin->Edit(), "123456");
    QWidget* target = focus.isEmpty() ? w.get() : w->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    // Makes sure the focus really moved; otherwise the key might be tested on another widget than
    // the row names.
    QCOMPARE(QApplication::focusWidget(), target);
    if (focus.isEmpty()) QVERIFY(!qobject_cast<QAbstractButton*>(QApplication::focusWidget()));
    // Qt::Key_Enter is the key on the numeric pad, and a real press of it carries the keypad
    // modifier.
    QTest::keyClick(target, Qt::Key(key),
                    key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    if (outcome == "ok" || outcome == "cancel") {
      QVERIFY(!w->isVisible());
      QCOMPARE(w->result(), outcome == "ok" ? int(QDialog::Accepted) : int(QDialog::Rejected));
      if (pin && outcome == "ok") QCOMPARE(Block(*pin), Packed("123456"));
    } else {
      QVERIFY(w->isVisible());
      // Only PIN rows have these outcomes, so pin is not null here.
      QCOMPARE(pin->Edit()->text().size(), outcome == "cleared" ? 0 : 7);
      QCOMPARE(pin->RecordedKeys(), outcome == "cleared" ? 0 : 7);
    }
  }

  void cardPromptOpensWithNoButtonFocused() {
    for (CardPromptKind kind : {CardPromptKind::Reinsert, CardPromptKind::Notice}) {
      CardPromptWindow w({kind, ""});
      QVERIFY(Activate(w));
      // The window itself holds the focus, so Enter confirms. If Cancel had it from the start,
      // Enter would cancel the prompt. Tab then goes to Cancel first.
      QCOMPARE(QApplication::focusWidget(), &w);
      QTest::keyClick(&w, Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), w.Button(kIdCancel));
    }
  }

  void pinTabOrderFollowsTheTemplate() {
    auto w = OpenPin();
    QVERIFY(Activate(*w));
    QCOMPARE(QApplication::focusWidget(), w->Edit());
    QStringList order;
    // Fourteen widgets take the focus: the edit, three buttons and ten keypad keys. The fifteenth
    // Tab shows that the ring is closed, since it passes the edit and arrives at button1 again.
    // Each Tab goes to whatever has the focus at that moment.
    for (int i = 0; i < 15; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order, QStringList({"button1", "button3", "button2", "key1002", "key1003", "key1004",
                                 "key1005", "key1006", "key1007", "key1008", "key1009", "key1010",
                                 "key1011", "pinEdit", "button1"}));
  }

  void focusedKeypadKeyShowsItsFocus() {
    auto w = OpenPin();
    QVERIFY(Activate(*w));
    auto* key = w->findChild<PinDigitButtonWidget*>("key1002");
    QImage plain = key->grab().toImage();
    // From the edit, Tab passes OK, Clear and Cancel and reaches key1002 on the fourth press.
    for (int i = 0; i < 4; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(key->hasFocus());
    QImage focused = key->grab().toImage();
    QVERIFY(plain != focused);
    w->Edit()->setFocus();
    // The picture must return to the first one exactly, so the mark vanishes with the focus and
    // leaves nothing behind.
    QCOMPARE(key->grab().toImage(), plain);
  }

  void messageBoxButtonsReadTraditionalChinese() {
    std::unique_ptr<QMessageBox> notice(
        MakeMessageBox("請插入晶片金融卡", "使用者注意", MessageIcon::Error));
    QStringList texts;
    // The button texts are compared as shown, so they must be set in Chinese whatever language the
    // system uses.
    for (QAbstractButton* b : notice->buttons()) texts << b->text();
    QCOMPARE(texts, QStringList({"確定"}));
    auto w = OpenPin();
    Click(*w, "123");
    Ok(*w);
    auto* warning = w->findChild<QMessageBox*>("pinWarning");
    QVERIFY(warning);
    QCOMPARE(warning->button(QMessageBox::Ok)->text(), QString("確定"));
    QCOMPARE(warning->button(QMessageBox::Cancel)->text(), QString("取消"));
    QCOMPARE(warning->buttons().size(), 2);
  }

  void everyDialogDrawsAThinFrame() {
    for (const char* kind : {"reader", "pin", "confirm", "reinsert", "notice"}) {
      auto w = MakeWindow(kind, *m_random);
      w->show();
      QImage shot = w->grab().toImage();
      const int midX = shot.width() / 2, midY = shot.height() / 2 + 10;
      // Samples the left and right edges, the bottom edge and the bottom left corner. The last
      // valid pixel is the size minus one. The check below finds white two pixels further in, so
      // the frame must be thin.
      for (QPoint edge : {QPoint(0, midY), QPoint(shot.width() - 1, midY),
                          QPoint(midX, shot.height() - 1), QPoint(0, shot.height() - 1)}) {
        QVERIFY2(shot.pixelColor(edge) == DialogWindow::kFrameColor,
                 qPrintable(QString("%1 at %2,%3: %4")
                                .arg(kind)
                                .arg(edge.x())
                                .arg(edge.y())
                                .arg(shot.pixelColor(edge).name())));
      }
      QCOMPARE(shot.pixelColor(2, shot.height() - 3), QColor(255, 255, 255));
    }
  }

  void frameAndBackground() {
    CardPromptWindow w({CardPromptKind::Notice, ""});
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(w.isModal());
    w.show();
    QImage shot = w.grab().toImage();
    QColor band = shot.pixelColor(5, 5);
    // The band at the top is tested for a dark, clearly blue tone rather than one exact colour:
    // blue must exceed red by more than 20, and red stay under 110.
    QVERIFY2(band.blue() > band.red() + 20 && band.red() < 110, qPrintable(band.name()));
    QCOMPARE(shot.pixelColor(5, shot.height() - 3), QColor(255, 255, 255));
  }
};

// Provides main with the application object that widgets need. The class with Q_OBJECT is defined
// in this source file, so its moc output has to be included after it.
QTEST_MAIN(DialogViewsTest)
#include "dialog_views_test.moc"
