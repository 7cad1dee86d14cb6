#pragma once

// The teaching text of one motif, as the PDF export helpers read it. The motif catalog owns the
// full record; this is the least form until it exists.

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct MotifMetadata {
    struct Reference {
        enum class SourceType { article, video, wiki, course };
        enum class QualityTier { core, supplemental };
        QString title;
        QString url;
        SourceType sourceType = SourceType::article;
        QualityTier qualityTier = QualityTier::core;
        QString notes;
    };

    QString name;
    QString shortDescription;
    QStringList tips;
    std::optional<QString> whatItIs;
    std::optional<QString> whyItMatters;
    QStringList benefitingSidePlans;
    QStringList defendingSidePlans;
    QStringList commonMistakes;
    QStringList evaluationCaveats;
    QStringList studyChecklist;
    QList<Reference> references;
};

} // namespace velmora
