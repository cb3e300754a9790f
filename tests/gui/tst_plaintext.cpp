#include "app/lxbutton.h"
#include "app/memo.h"
#include "app/messages.h"
#include "app/statusbar.h"
#include "app/Unit1.h"
#include "app/Unit2.h"
#include "public_address/NMHTTP.h"
#include "tests/support/formfixture.h"

#include <QLabel>
#include <QLineEdit>

#include <algorithm>

namespace {

// Text that a rich-text widget would show as a bold "x" and an image.
const QString Markup = QStringLiteral("<b>x</b><img src=\"/etc/passwd\">&amp;");

// A server that answers every request with `Response`.
class TFixedServer final : public THttpStream
{
public:
    explicit TFixedServer(QByteArray response) : FResponse(std::move(response)) {}
    quint32 Resolve(const QByteArray &) override { return 0x0100000A; }
    void Connect(quint32, int) override {}
    bool Send(const QByteArray &) override { return true; }
    qsizetype Receive(char *buffer, qsizetype size) override
    {
        const qsizetype n = std::min(size, FResponse.size() - FAt);
        std::copy_n(FResponse.constData() + FAt, n, buffer);
        FAt += n;
        return n;
    }

private:
    QByteArray FResponse;
    qsizetype FAt = 0;
};

// Every label in `root` that shows `text` does so as plain text.
void CheckLabelsShowPlainText(const QWidget *root, const QString &text)
{
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (label->text().contains(text))
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
    }
}

} // namespace

// Outside text (server bodies, resolver answers, error texts) is shown as the
// characters it is made of, never read as markup. (The message boxes are
// checked with the rest of their looks in tst_messageboxes.)
class TestPlainText : public QObject
{
    Q_OBJECT
private slots:
    // A page of markup from the service reaches the field as its characters.
    void serverBodyInTheWindow()
    {
        FormFixture f;
        const QByteArray page = Markup.toLatin1() + "<script>alert(1)</script>\r\n";
        f.Form->BuiltInServiceHost = QStringLiteral("ip.tavrel.test");
        f.Form->NMHTTP1->SetStreamMakerForTesting([page](TSocketHandle) {
            return std::make_unique<TFixedServer>("HTTP/1.0 200 OK\r\n\r\n" + page);
        });
        f.Click(f.Form->lxButton6);
        QTRY_COMPARE(f.Form->Edit10->text(), QString::fromLatin1(page));
        QCOMPARE(f.Form->Memo1->Text(), QString::fromLatin1(page));
        QVERIFY(f.Messages.All.empty());
        CheckLabelsShowPlainText(f.Form.get(), Markup);
    }

    // Every label of the window and the about box that shows a text,
    // whichever text it may come to carry, is set to plain text; the status
    // bar's panels most of all.
    void windowLabels()
    {
        FormFixture f;
        for (int i = 0; i < 2; ++i)
            QCOMPARE(f.Form->StatusBar1->Panel(i)->textFormat(), Qt::PlainText);
        TForm2 about(f.Form.get());
        for (const QWidget *window : {static_cast<QWidget *>(f.Form.get()), static_cast<QWidget *>(&about)}) {
            for (const QLabel *label : window->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->objectName()));
            }
        }
    }
};

TAVREL_GUI_TEST_MAIN(TestPlainText)
#include "tst_plaintext.moc"
