/*
 * Applies the same settings and clearings to a TFlagRow and to a std::vector<bool>, then checks
 * that both agree. Test is compared at every place, Count and First over each ordered pair from a
 * list of positions, most of them next to multiples of 64. The expected values come from walking
 * the plain vector.
 */
#include "ping/flagrow.h"

#include <QList>
#include <QTest>

#include <algorithm>
#include <vector>

// Counting and finding set flags across the words' edges, against a plain
// walk over every flag.
class TestFlagRow : public QObject
{
    Q_OBJECT
private slots:
    void countAndFirst_data()
    {
        QTest::addColumn<QList<int>>("set");
        QTest::addColumn<QList<int>>("cleared"); // after the setting
        QTest::newRow("none") << QList<int>{} << QList<int>{};
        QTest::newRow("words' edges") << QList<int>{0, 63, 64, 127, 128, 2047, 2048, 4032, 4095} << QList<int>{};
        QTest::newRow("the last only") << QList<int>{4095} << QList<int>{};
        // Repeats must not count twice, and clearing 900, which was never set, must change
        // nothing: only 5 remains.
        QTest::newRow("set twice, cleared twice") << QList<int>{5, 5, 70, 70} << QList<int>{70, 70, 900};
        QList<int> word;
        for (int i = 64; i < 128; ++i)
            word << i;
        // Leaves 3 and 200, so First(62, 4096) has to pass over the emptied 64..127 to reach 200.
        QTest::newRow("a word emptied") << (QList<int>{3} + word + QList<int>{200}) << word;
        QList<int> every;
        for (int i = 0; i < Size; ++i)
            every << i;
        QTest::newRow("every flag") << every << QList<int>{};
        // 4092 flags remain, and the first of them is 1.
        QTest::newRow("every flag but a word's edges") << every << QList<int>{0, 63, 64, 4095};
    }
    void countAndFirst()
    {
        QFETCH(QList<int>, set);
        QFETCH(QList<int>, cleared);
        TFlagRow<Size> row;
        std::vector<bool> plain(Size);
        for (int place : set) {
            row.Put(std::size_t(place), true);
            plain[std::size_t(place)] = true;
        }
        for (int place : cleared) {
            row.Put(std::size_t(place), false);
            plain[std::size_t(place)] = false;
        }
        for (std::size_t place = 0; place < Size; ++place)
            QCOMPARE(row.Test(place), bool(plain[place]));

        // 4096 is one past the last flag: valid as an end, and as a begin only for the empty
        // range.
        const std::size_t edges[] = {0, 1, 62, 63, 64, 65, 127, 128, 129, 2047, 2048, 4031, 4032, 4094, 4095, 4096};
        for (std::size_t begin : edges) {
            for (std::size_t end : edges) {
                if (end < begin)
                    continue;
                // A range without a set flag is expected to give its end as First. With only 4095
                // set, 0..4095 gives count 0 and first 4095, while 0..4096 gives count 1 and the
                // same first.
                std::size_t count = 0, first = end;
                for (std::size_t place = begin; place < end; ++place) {
                    if (plain[place]) {
                        ++count;
                        first = std::min(first, place);
                    }
                }
                const QByteArray range = QByteArray::number(qulonglong(begin)) + ".." + QByteArray::number(qulonglong(end));
                QVERIFY2(row.Count(begin, end) == count, range);
                QVERIFY2(row.First(begin, end) == first, range);
            }
        }
    }

private:
    // The places and edges above are written out for this size; change them together.
    static constexpr int Size = 4096;
};

QTEST_GUILESS_MAIN(TestFlagRow)
#include "tst_flagrow.moc"
