#include "platform/boundedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <QTest>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

// The settings file's one read: a regular file within the bound, checked
// and read through one handle, never read beyond the bound plus one byte.
class TestBoundedFile : public QObject
{
    Q_OBJECT

    static constexpr qint64 Bound = 16 * 1024;

private slots:
    void read_data()
    {
        QTest::addColumn<QString>("kind");    // what stands at the path
        QTest::addColumn<qint64>("size");     // bytes in the file
        QTest::addColumn<bool>("read");

        QTest::newRow("missing") << "missing" << qint64(0) << false;
        QTest::newRow("empty") << "file" << qint64(0) << true;
        QTest::newRow("one line") << "file" << qint64(36) << true;
        QTest::newRow("exactly the bound") << "file" << Bound << true;
        QTest::newRow("one byte over") << "file" << Bound + 1 << false;
        // Sparse: refused after the bound's worth, not read to its end.
        QTest::newRow("a gibibyte") << "file" << (qint64(1) << 30) << false;
        QTest::newRow("directory") << "directory" << qint64(0) << false;
    }
    void read()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, read);
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.path() + QStringLiteral("/tavrel.conf");
        // A pattern that shows where a byte came from.
        QByteArray content;
        if (kind == QStringLiteral("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            if (size <= 2 * Bound) {
                for (qint64 i = 0; i < size; ++i)
                    content.append(char('a' + i % 26));
                QCOMPARE(file.write(content), size);
            } else {
                QVERIFY(file.resize(size));
            }
        } else if (kind == QStringLiteral("directory")) {
            QVERIFY(QDir().mkdir(path));
        }

        const std::optional<QByteArray> got = platform::ReadBoundedFile(path, Bound);
        QCOMPARE(got.has_value(), read);
        if (read)
            QCOMPARE(*got, content);
    }

#ifndef Q_OS_WIN
    // A FIFO is refused at once, with no writer to wait for; a click would
    // otherwise hang until someone opens its other end.
    void fifoRefused()
    {
        const QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.path() + QStringLiteral("/tavrel.conf");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(!platform::ReadBoundedFile(path, Bound));
    }

    // The bound counts the bytes read, not the size the file system states:
    // /proc files say 0 and hold more.
    void statedSizeNotTrusted()
    {
        const QString path = QStringLiteral("/proc/self/smaps");
        if (!QFile::exists(path))
            QSKIP("no /proc/self/smaps here");
        const std::optional<QByteArray> whole = platform::ReadBoundedFile(path, qint64(64) << 20);
        QVERIFY(whole);
        if (whole->size() <= Bound)
            QSKIP("this process's memory map is too short to show it");
        QVERIFY(!platform::ReadBoundedFile(path, Bound));
    }
#endif
};

QTEST_GUILESS_MAIN(TestBoundedFile)
#include "tst_boundedfile.moc"
