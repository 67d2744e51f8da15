// The key fields of the Controls tab: a line edit that takes one key press as a key name.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

namespace morvane::installer {

struct KeyBinding {
  const char* key;         // settings key
  const char* label;       // shown beside the field (translated)
  const char* defaultKey;  // key name the field starts with; may be empty
};

inline constexpr int kKeyBindingCount = 25;
extern const std::array<KeyBinding, kKeyBindingCount> kKeyBindings;

// The name of a key, or an empty text for a key that has none (a lone modifier, a shifted
// symbol). `keypad` picks the keypad names.
QString KeyName(int key, bool keypad);

// The name with "Ctrl+", "Alt+" and "Shift+" in front for the held modifiers; empty when the
// key has no name.
QString KeyChoice(int key, Qt::KeyboardModifiers modifiers);

// The keys listed in a field: split at commas, trimmed, empty pieces skipped.
QStringList KeysOf(const QString& text);

// Removes every `key` from a field's list. True when one was removed; `remaining` is then the
// other keys joined by ",".
bool RemoveKey(const QString& text, const QString& key, QString* remaining);

// For each field, whether one of its keys occurs more than once over all fields.
std::vector<bool> ConflictingFields(const QStringList& texts);

class KeyEdit : public QLineEdit {
 public:
  explicit KeyEdit(const QString& text, QWidget* parent = nullptr);
  ~KeyEdit() override;

  // Called with the new text after a key press chose a key; may be unset.
  std::function<void(const QString&)> onKeyChosen;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace morvane::installer
