#include "platform/PanePDFExportText.h"

#include <QChar>
#include <QLocale>

#include <cmath>
#include <optional>

#include <unicode/uchar.h>

namespace velmora {
namespace PanePDFExportSupport {
namespace {

bool isAlphanumeric(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other: return true;
    default: return false;
    }
}

void appendParagraphSection(const QString& title, const std::optional<QString>& text, QStringList& sections) {
    if (!text || text->trimmed().isEmpty()) return;
    sections << section(title, {*text});
}

void appendBulletSection(const QString& title, const QStringList& items, QStringList& sections) {
    QStringList bullets;
    for (const QString& item : items) {
        const QString t = item.trimmed();
        if (!t.isEmpty()) bullets << QStringLiteral("- ") + t;
    }
    if (bullets.isEmpty()) return;
    sections << section(title, bullets);
}

QString capitalized(const QString& raw) { return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1); }

} // namespace

QString suggestedPDFName(const QString& suggestedFilename) {
    if (suggestedFilename.toLower().endsWith(QLatin1String(".pdf"))) return suggestedFilename;
    return suggestedFilename + QStringLiteral(".pdf");
}

QString sanitizedFilenameStem(const QString& title, const QString& fallback) {
    QString out;
    bool lastUnderscore = false;
    for (char32_t c : title.toUcs4()) {
        if (isAlphanumeric(c)) {
            out += QString::fromUcs4(&c, 1);
            lastUnderscore = false;
        } else if (!lastUnderscore) {
            out += QLatin1Char('_');
            lastUnderscore = true;
        }
    }
    // Underscores in the title itself collapse too.
    while (out.contains(QLatin1String("__"))) out.replace(QLatin1String("__"), QLatin1String("_"));
    while (out.startsWith(QLatin1Char('_'))) out.remove(0, 1);
    while (out.endsWith(QLatin1Char('_'))) out.chop(1);
    return out.isEmpty() ? fallback : out;
}

QString section(const QString& title, const QStringList& lines) {
    QStringList parts{title};
    for (const QString& line : lines) {
        const QString t = line.trimmed();
        if (!t.isEmpty()) parts << t;
    }
    return parts.join(QLatin1Char('\n'));
}

QString motifMetadataGuideText(const MotifMetadata& m, const QString& summaryTitle, const QString& benefitingLabel,
                               const QString& defendingLabel) {
    QStringList sections;
    sections << section(summaryTitle, {m.shortDescription});
    appendParagraphSection(QStringLiteral("What it is"), m.whatItIs, sections);
    appendParagraphSection(QStringLiteral("Why it matters"), m.whyItMatters, sections);
    appendBulletSection(benefitingLabel + QStringLiteral(" plans"), m.benefitingSidePlans, sections);
    appendBulletSection(defendingLabel + QStringLiteral(" plans"), m.defendingSidePlans, sections);
    appendBulletSection(QStringLiteral("Practical tips"), m.tips, sections);
    appendBulletSection(QStringLiteral("Common mistakes"), m.commonMistakes, sections);
    appendBulletSection(QStringLiteral("Definition notes"), m.evaluationCaveats, sections);
    appendBulletSection(QStringLiteral("Study checklist"), m.studyChecklist, sections);
    if (!m.references.isEmpty()) {
        QStringList lines;
        for (const auto& r : m.references) {
            QString tier = r.qualityTier == MotifMetadata::Reference::QualityTier::core ? QStringLiteral("core") : QStringLiteral("supplemental");
            QString source;
            switch (r.sourceType) {
            case MotifMetadata::Reference::SourceType::article: source = QStringLiteral("article"); break;
            case MotifMetadata::Reference::SourceType::video: source = QStringLiteral("video"); break;
            case MotifMetadata::Reference::SourceType::wiki: source = QStringLiteral("wiki"); break;
            case MotifMetadata::Reference::SourceType::course: source = QStringLiteral("course"); break;
            }
            lines << QStringLiteral("- %1 (%2 \u2022 %3): %4 \u2022 %5").arg(r.title, capitalized(tier), capitalized(source), r.notes, r.url);
        }
        sections << section(QStringLiteral("Learn more"), lines);
    }
    return sections.join(QStringLiteral("\n\n"));
}

QString formatInteger(qint64 value) {
    const QString text = QLocale().toString(value);
    if (!text.isEmpty()) return text;
    return QString::number(value);
}

} // namespace PanePDFExportSupport

namespace IntegerTextFieldDraft {

std::optional<qint64> nonNegativeValue(const QString& draft, qint64 maximum) {
    qint64 result = 0;
    bool seen = false;
    for (char32_t c : draft.toUcs4()) {
        // Any character whose Unicode numeric value is a whole number counts as a digit.
        const double value = u_getNumericValue(static_cast<UChar32>(c));
        if (value == U_NO_NUMERIC_VALUE || value < 0 || value != std::floor(value)) continue;
        const auto d = static_cast<qint64>(value);
        if ((maximum - d) / 10 < result) return maximum;
        result = result * 10 + d;
        seen = true;
    }
    if (!seen) return std::nullopt;
    return std::min(result, maximum);
}

} // namespace IntegerTextFieldDraft
} // namespace velmora
