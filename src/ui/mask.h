// The edit mask of a masked edit, with the class library's notation:
//   "mask;save;blank"   e.g. "!99/99/9999;1;_"
// Mask characters: "L" letter, "A" letter or digit, "C" any character, "0" digit (each required);
// "l", "a", "c", "9" the same optional; "#" optional digit or sign; ">" upper case from here, "<" lower
// case, "<>" no case change; "\" makes the next character a literal; ":" and "/" are the time and
// date separators; "_" a blank literal; "!" (anywhere) keeps optional blanks leading; anything else
// is a literal. "save" is "0" when the literals are not part of the text (default "1"), "blank" the
// character that shows an empty position (default "_").
//
// Two texts exist: the edit text, what the control shows ("__/__/____" when empty), and the text,
// what the field receives: blanks as spaces and, when saved, the literals ("  /  /    ").
#pragma once

#include <QString>

#include <vector>

namespace ui {

class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& definition);

    const QString& definition() const { return definition_; }
    bool isEmpty() const { return slots_.empty(); }
    int size() const { return int(slots_.size()); }
    bool isLiteral(int pos) const;
    bool isRequired(int pos) const;
    QChar blankChar() const { return blank_; }
    bool savesLiterals() const { return saveLiterals_; }

    // The character to store at an editable position for a typed character (case applied), or a
    // null QChar when the position does not accept it.
    QChar accept(int pos, QChar c) const;

    QString blankEditText() const;
    QString editTextFromText(const QString& text) const;
    QString textFromEditText(const QString& editText) const;
    // The first required position left blank, or -1 when the edit text is complete.
    int firstMissing(const QString& editText) const;
    bool isBlank(const QString& editText) const; // every editable position empty

    // The first editable position at or after pos (size() when none); at or before pos (-1).
    int nextEditable(int pos) const;
    int prevEditable(int pos) const;

private:
    enum class Kind { Literal, Letter, AlphaNum, Any, Digit, DigitSign };
    enum class Case { None, Upper, Lower };
    struct Slot {
        Kind kind = Kind::Literal;
        bool required = false;
        Case charCase = Case::None;
        QChar literal;
    };
    QString definition_;
    std::vector<Slot> slots_;
    bool saveLiterals_ = true;
    bool leadingBlanks_ = false;
    QChar blank_ = u'_';
};

} // namespace ui
