#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "database/DatabaseConversionService.h"
#include "database/DatabaseError.h"
#include "dbformat/BinaryDatabaseReader.h"
#include "pgn/PGNExporter.h"
#include "DbSaveTestSupport.h"

namespace velmora::savetest {
namespace {

class ConversionTest : public ScratchTest {};

TEST_F(ConversionTest, ErrorDescriptions)
{
    EXPECT_EQ(DatabaseError(DatabaseError::Kind::notFound, QStringLiteral("games.pgn")).description(),
              QStringLiteral("Not found: games.pgn"));
    EXPECT_EQ(DatabaseError::ioError(QStringLiteral("The file couldn't be opened.")).description(),
              QStringLiteral("I/O error: The file couldn't be opened."));
    EXPECT_EQ(DatabaseError(DatabaseError::Kind::operationFailed, QString()).description(),
              QStringLiteral("Operation failed: "));
}

TEST_F(ConversionTest, MenuItemsStartConversions)
{
    auto& service = DatabaseConversionService::shared();
    const QString pgn = write(QStringLiteral("Club.pgn"), QByteArray::fromStdString(PGNExporter::exportGames(makeGames(3), true)));
    const size_t before = service.finishedConversions().size();

    FileConversionUtility::performConversion(QVariantMap{{QStringLiteral("sourceURL"), QUrl::fromLocalFile(pgn)}});
    FileConversionUtility::performConversion(QVariant(QStringLiteral("not a map")));
    QCoreApplication::processEvents();
    EXPECT_EQ(service.finishedConversions().size(), before);

    FileConversionUtility::performConversion(QVariantMap{{QStringLiteral("sourceURL"), QUrl::fromLocalFile(pgn)},
                                                         {QStringLiteral("targetFormat"),
                                                          QVariant::fromValue(DatabaseFormat::compactBinary)}});
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.finishedConversions().size() == before + 1; }, 5000));
    EXPECT_TRUE(service.finishedConversions().front().success);
    EXPECT_EQ(BinaryDatabaseReader(path(QStringLiteral("Club.vmrdb")).toStdString()).gameCount(), 3);

    // The target exists now, and conversions never overwrite.
    FileConversionUtility::convertFile(pgn, DatabaseFormat::compactBinary);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.finishedConversions().size() == before + 2; }, 5000));
    EXPECT_FALSE(service.finishedConversions().front().success);
    EXPECT_EQ(service.finishedConversions().front().message, QStringLiteral("Target file already exists"));
}

}  // namespace
}  // namespace velmora::savetest
