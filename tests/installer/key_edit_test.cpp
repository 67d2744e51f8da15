#include "key_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "qt_app.h"

namespace morvane::installer {
namespace {

TEST(KeyChoice, NamesKeysWithTheirModifiers) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
  } cases[] = {
      {Qt::Key_W, Qt::NoModifier, "W"},
      {Qt::Key_A, Qt::ShiftModifier, "Shift+A"},
      {Qt::Key_F5, Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+F5"},
      {Qt::Key_W, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, "Ctrl+Alt+Shift+W"},
      {Qt::Key_5, Qt::KeypadModifier, "Numpad5"},
      {Qt::Key_5, Qt::NoModifier, "5"},
      {Qt::Key_Enter, Qt::KeypadModifier, "NumpadEnter"},
      {Qt::Key_Return, Qt::NoModifier, "Enter"},
      {Qt::Key_Enter, Qt::NoModifier, "Enter"},
      {Qt::Key_Plus, Qt::KeypadModifier, "NumpadPlus"},
      {Qt::Key_Equal, Qt::NoModifier, "Plus"},
      {Qt::Key_Minus, Qt::NoModifier, "Minus"},
      {Qt::Key_Slash, Qt::KeypadModifier, "NumpadSlash"},
      {Qt::Key_Asterisk, Qt::NoModifier, "NumpadStar"},
      {Qt::Key_Period, Qt::KeypadModifier, "Period"},
      {Qt::Key_QuoteLeft, Qt::NoModifier, "Backtick"},
      {Qt::Key_F24, Qt::NoModifier, "F24"},
      {Qt::Key_PageDown, Qt::NoModifier, "PageDown"},
      {Qt::Key_Shift, Qt::ShiftModifier, ""},
      {Qt::Key_Exclam, Qt::ShiftModifier, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyChoice(c.key, c.modifiers), QString::fromLatin1(c.name)) << c.name;
  }
}

TEST(KeyLists, RemoveKeyTakesEveryCopyAndKeepsTheRest) {
  QString rest;
  EXPECT_TRUE(RemoveKey(QStringLiteral("W, Up ,W"), QStringLiteral("W"), &rest));
  EXPECT_EQ(rest, QStringLiteral("Up"));
  EXPECT_TRUE(RemoveKey(QStringLiteral("W"), QStringLiteral("W"), &rest));
  EXPECT_EQ(rest, QString());
  EXPECT_FALSE(RemoveKey(QStringLiteral("w,Up"), QStringLiteral("W"), &rest));
  EXPECT_EQ(KeysOf(QStringLiteral(" A ,, B,")), (QStringList{"A", "B"}));
}

TEST(KeyLists, ConflictsCountEveryOccurrence) {
  const std::vector<bool> expected = {true, true, false, true, false};
  EXPECT_EQ(ConflictingFields({"Space", "Space,Up", "Down", "X,X", "x"}), expected);
}

TEST(KeyEdit, KeyPressReplacesTheTextAndTellsTheWindow) {
  testing::EnsureApp();
  KeyEdit edit(QStringLiteral("W,Up"));
  QString chosen;
  edit.onKeyChosen = [&chosen](const QString& key) { chosen = key; };

  QKeyEvent shiftAlone(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
  QApplication::sendEvent(&edit, &shiftAlone);
  EXPECT_EQ(edit.text(), QStringLiteral("W,Up"));
  EXPECT_EQ(chosen, QString());

  QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, QStringLiteral("q"));
  QApplication::sendEvent(&edit, &q);
  EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+Q"));
  EXPECT_EQ(chosen, QStringLiteral("Ctrl+Q"));

  // Typing never inserts characters.
  QKeyEvent bang(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, QStringLiteral("!"));
  QApplication::sendEvent(&edit, &bang);
  EXPECT_EQ(edit.text(), QStringLiteral("Ctrl+Q"));
}

}  // namespace
}  // namespace morvane::installer
