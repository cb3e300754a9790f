#include "app/programicon.h"
#include "generated/tavrel_settings.h"
#include "tests/support/formfixture.h"

#include <QApplication>
#include <QImage>

// The icon is compiled into the program and put on the application, so the
// main window and the task bar show it without an installed icon theme.
class TestProgramIcon : public QObject
{
    Q_OBJECT
private slots:
    void everyWindowSizeIsCompiledIn_data()
    {
        QTest::addColumn<int>("size");
        for (const int size : {16, 22, 24, 32, 48, 64})
            QTest::addRow("%dx%d", size, size) << size;
    }
    void everyWindowSizeIsCompiledIn()
    {
        QFETCH(int, size);
        const QIcon icon = ProgramIcon();
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));

        // A real picture of that size, not a scaled neighbour or a blank.
        const QImage image = icon.pixmap(QSize(size, size)).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        const QRgb centre = image.pixel(size / 2, size / 2);
        QVERIFY(qAlpha(centre) == 255);
        QVERIFY(image.pixel(size / 2, size / 2) != image.pixel(size / 4, size / 4) ||
                image.pixel(size / 2, size / 2) != image.pixel(size - 1, 0));
    }

    void mainWindowShowsTheApplicationIcon()
    {
        SetProgramIcon();
        QCOMPARE(QApplication::windowIcon().availableSizes().size(), 6);
        QCOMPARE(QGuiApplication::desktopFileName(), QString::fromLatin1(DesktopFileName));

        FormFixture fixture;
        const QIcon shown = fixture.Form->windowIcon();
        QCOMPARE(shown.availableSizes(), QApplication::windowIcon().availableSizes());
        QCOMPARE(shown.pixmap(QSize(16, 16)).toImage(),
                 ProgramIcon().pixmap(QSize(16, 16)).toImage());
    }
};

TAVREL_GUI_TEST_MAIN(TestProgramIcon)
#include "tst_programicon.moc"
