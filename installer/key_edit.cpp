#include "key_edit.h"

#include <QHash>
#include <QKeyEvent>

namespace morvane::installer {

const std::array<KeyBinding, kKeyBindingCount> kKeyBindings = {{
    {"keybind_a", QT_TRANSLATE_NOOP("InstallerWindow", "A"), "Space"},
    {"keybind_b", QT_TRANSLATE_NOOP("InstallerWindow", "B"), "Backspace"},
    {"keybind_x", QT_TRANSLATE_NOOP("InstallerWindow", "X"), "E"},
    {"keybind_y", QT_TRANSLATE_NOOP("InstallerWindow", "Y"), "R"},
    {"keybind_left_shoulder", QT_TRANSLATE_NOOP("InstallerWindow", "Left bumper (LB)"), "Q"},
    {"keybind_right_shoulder", QT_TRANSLATE_NOOP("InstallerWindow", "Right bumper (RB)"), "F"},
    {"keybind_left_trigger", QT_TRANSLATE_NOOP("InstallerWindow", "Left trigger (LT) - brake"),
     "S"},
    {"keybind_right_trigger",
     QT_TRANSLATE_NOOP("InstallerWindow", "Right trigger (RT) - accelerate"), "W"},
    {"keybind_lstick_up", QT_TRANSLATE_NOOP("InstallerWindow", "Left stick up"), ""},
    {"keybind_lstick_down", QT_TRANSLATE_NOOP("InstallerWindow", "Left stick down"), ""},
    {"keybind_lstick_left", QT_TRANSLATE_NOOP("InstallerWindow", "Left stick left - steer"), "A"},
    {"keybind_lstick_right", QT_TRANSLATE_NOOP("InstallerWindow", "Left stick right - steer"), "D"},
    {"keybind_lstick_press", QT_TRANSLATE_NOOP("InstallerWindow", "Left stick press"), "C"},
    {"keybind_rstick_up", QT_TRANSLATE_NOOP("InstallerWindow", "Right stick up"), "I"},
    {"keybind_rstick_down", QT_TRANSLATE_NOOP("InstallerWindow", "Right stick down"), "K"},
    {"keybind_rstick_left", QT_TRANSLATE_NOOP("InstallerWindow", "Right stick left"), "J"},
    {"keybind_rstick_right", QT_TRANSLATE_NOOP("InstallerWindow", "Right stick right"), "L"},
    {"keybind_rstick_press", QT_TRANSLATE_NOOP("InstallerWindow", "Right stick press"), "V"},
    {"keybind_dpad_up", QT_TRANSLATE_NOOP("InstallerWindow", "D-pad up"), "Up"},
    {"keybind_dpad_down", QT_TRANSLATE_NOOP("InstallerWindow", "D-pad down"), "Down"},
    {"keybind_dpad_left", QT_TRANSLATE_NOOP("InstallerWindow", "D-pad left"), "Left"},
    {"keybind_dpad_right", QT_TRANSLATE_NOOP("InstallerWindow", "D-pad right"), "Right"},
    {"keybind_start", QT_TRANSLATE_NOOP("InstallerWindow", "Start"), "Enter"},
    {"keybind_back", QT_TRANSLATE_NOOP("InstallerWindow", "Back"), "Escape"},
    {"keybind_guide", QT_TRANSLATE_NOOP("InstallerWindow", "Guide"), ""},
}};

QString KeyName(int key, bool keypad) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar('A' + (key - Qt::Key_A)));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) {
    const QString digit(QChar('0' + (key - Qt::Key_0)));
    return keypad ? QStringLiteral("Numpad") + digit : digit;
  }
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) {
    return QStringLiteral("F") + QString::number(key - Qt::Key_F1 + 1);
  }
  switch (key) {
    case Qt::Key_Space:
      return QStringLiteral("Space");
    case Qt::Key_Apostrophe:
      return QStringLiteral("Quote");
    case Qt::Key_Asterisk:
      return QStringLiteral("NumpadStar");
    case Qt::Key_Plus:
      return keypad ? QStringLiteral("NumpadPlus") : QStringLiteral("Plus");
    case Qt::Key_Equal:
      return QStringLiteral("Plus");
    case Qt::Key_Comma:
      return QStringLiteral("Comma");
    case Qt::Key_Minus:
      return keypad ? QStringLiteral("NumpadMinus") : QStringLiteral("Minus");
    case Qt::Key_Period:
      return QStringLiteral("Period");
    case Qt::Key_Slash:
      return keypad ? QStringLiteral("NumpadSlash") : QStringLiteral("Slash");
    case Qt::Key_Semicolon:
      return QStringLiteral("Semicolon");
    case Qt::Key_BracketLeft:
      return QStringLiteral("LBracket");
    case Qt::Key_Backslash:
      return QStringLiteral("Backslash");
    case Qt::Key_BracketRight:
      return QStringLiteral("RBracket");
    case Qt::Key_QuoteLeft:
      return QStringLiteral("Backtick");
    case Qt::Key_Escape:
      return QStringLiteral("Escape");
    case Qt::Key_Tab:
      return QStringLiteral("Tab");
    case Qt::Key_Backspace:
      return QStringLiteral("Backspace");
    case Qt::Key_Return:
      return QStringLiteral("Enter");
    case Qt::Key_Enter:
      return keypad ? QStringLiteral("NumpadEnter") : QStringLiteral("Enter");
    case Qt::Key_Insert:
      return QStringLiteral("Insert");
    case Qt::Key_Delete:
      return QStringLiteral("Delete");
    case Qt::Key_Home:
      return QStringLiteral("Home");
    case Qt::Key_End:
      return QStringLiteral("End");
    case Qt::Key_Left:
      return QStringLiteral("Left");
    case Qt::Key_Up:
      return QStringLiteral("Up");
    case Qt::Key_Right:
      return QStringLiteral("Right");
    case Qt::Key_Down:
      return QStringLiteral("Down");
    case Qt::Key_PageUp:
      return QStringLiteral("PageUp");
    case Qt::Key_PageDown:
      return QStringLiteral("PageDown");
    case Qt::Key_CapsLock:
      return QStringLiteral("CapsLock");
    default:
      return {};
  }
}

QString KeyChoice(int key, Qt::KeyboardModifiers modifiers) {
  QString name = KeyName(key, modifiers.testFlag(Qt::KeypadModifier));
  if (name.isEmpty()) return {};
  QString prefix;
  if (modifiers.testFlag(Qt::ControlModifier)) prefix += QStringLiteral("Ctrl+");
  if (modifiers.testFlag(Qt::AltModifier)) prefix += QStringLiteral("Alt+");
  if (modifiers.testFlag(Qt::ShiftModifier)) prefix += QStringLiteral("Shift+");
  return prefix + name;
}

QStringList KeysOf(const QString& text) {
  QStringList keys;
  for (const QString& piece : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const QString key = piece.trimmed();
    if (!key.isEmpty()) keys.append(key);
  }
  return keys;
}

bool RemoveKey(const QString& text, const QString& key, QString* remaining) {
  QStringList keys = KeysOf(text);
  if (keys.removeAll(key) == 0) return false;
  *remaining = keys.join(QLatin1Char(','));
  return true;
}

std::vector<bool> ConflictingFields(const QStringList& texts) {
  QHash<QString, int> counts;
  for (const QString& text : texts) {
    for (const QString& key : KeysOf(text)) ++counts[key];
  }
  std::vector<bool> conflicting;
  conflicting.reserve(texts.size());
  for (const QString& text : texts) {
    bool conflict = false;
    for (const QString& key : KeysOf(text)) conflict = conflict || counts.value(key) > 1;
    conflicting.push_back(conflict);
  }
  return conflicting;
}

KeyEdit::KeyEdit(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
  setClearButtonEnabled(true);
}

KeyEdit::~KeyEdit() = default;

void KeyEdit::keyPressEvent(QKeyEvent* event) {
  const QString choice = KeyChoice(event->key(), event->modifiers());
  if (!choice.isEmpty()) {
    setText(choice);
    if (onKeyChosen) onKeyChosen(choice);
  }
  event->accept();
}

}  // namespace morvane::installer
