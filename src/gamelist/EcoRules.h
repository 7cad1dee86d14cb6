#pragma once
// The choosing rules of the ECO picker: the five categories and their codes, the quick buttons,
// the range entry of a category, the codes typed by hand, and the list that "Apply" hands over.
// Codes chosen with the picker's own controls are always a capital A to E and two digits; typed
// codes are passed on as typed (trimmed and upper-cased), never validated.
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velmora {

struct ECOCategory {
    QString name;    // also the section's identity
    QString letter;  // "A" ... "E"
    QStringList codes;  // the letter and 00 ... 99, ascending
};

namespace ECORules {

// "Flank Openings (A)", "Semi-Open Games (B)", "Open Games and French (C)",
// "Closed and Queen's Pawn Games (D)", "Indian Defenses (E)".
const std::vector<ECOCategory>& categories();

// "All A" ... "All E": the 100 codes of the letter.
QStringList allCodes(const QString& letter);
// "Semi-Slav": D43 to D49.
QStringList semiSlavCodes();

// The typed codes: split at ",", pieces trimmed of blanks and tabs (not line breaks) and
// upper-cased, empty pieces dropped; in typed order, duplicates kept.
QStringList manualEntryCodes(const QString& manualText);
// Whether a chip's code is among the typed codes.
bool isInManualEntry(const QString& code, const QString& manualText);

// The replacement text of a range field after an edit: its numeric characters only, a value above
// 99 taken modulo 100, else at most the first two characters ("123" -> "23", "1a2" -> "12",
// "ab" -> "").
QString validateRangeInput(const QString& text);
// An optional sign and ASCII digits within 64 bits; anything else gives none.
std::optional<int64_t> readInteger(const QString& text);
// Both ends read, lie in 0 ... 99, and the upper is not below the lower.
bool isValidRange(const QString& from, const QString& to);
// The letter's codes from `from` to `to` inclusive; empty unless both read and to >= from.
QStringList rangeCodes(const QString& letter, const QString& from, const QString& to);

// "n ECO code(s) selected".
QString summaryText(int64_t selectedCount);

}  // namespace ECORules

// The codes chosen with chips, quick buttons and ranges while the picker is open. Keeps the order
// in which codes were first chosen (the list handed over has no defined order; this one is stable).
class ECOSelection {
public:
    bool contains(const QString& code) const { return set_.contains(code); }
    bool isEmpty() const { return order_.isEmpty(); }
    int64_t size() const { return order_.size(); }
    const QStringList& codes() const { return order_; }

    void insert(const QStringList& codes);
    void remove(const QStringList& codes);
    void toggle(const QString& code);
    void clear();

    // How many of the codes are chosen (typed codes are not counted).
    int64_t countOf(const QStringList& codes) const;
    // The range is not empty and at least one of its codes is chosen.
    bool hasCodesInRange(const QString& letter, const QString& from, const QString& to) const;
    // What "Apply" hands over: the chosen codes, then the typed codes in typed order. A code both
    // chosen and typed, or typed twice, is in the list twice.
    QStringList applyList(const QString& manualText) const;

private:
    QStringList order_;
    QSet<QString> set_;
};

}  // namespace velmora
