/*
 * Checks how a registered HTML-handler command line becomes a program path, how an address becomes
 * one parameter, and how the command line is read from the registry. The first two are
 * table-driven calls of pure string functions. The third needs a real registry entry, so each of
 * its rows builds a TRegisteredCommand, which finds a root where a written command is visible,
 * takes the row's value through Write(), and restores the previous state when it is destroyed.
 * Rows are skipped where neither root works.
 */
#include "platform/htmlhandler.h"
#include "platform/windows/htmlhandler.h"

#include <windows.h>

#include <QTest>

#include <optional>
#include <string>
#include <vector>

namespace {

// The command for HTML files written for a test where the classes root
// shows it: as the user's own class, else (Wine, whose classes root is the
// computer's alone) as the computer's. Put back as it was when it goes.
class TRegisteredCommand
{
public:
    static constexpr const wchar_t *Class = L"Software\\Classes\\htmlfile";
    static constexpr const wchar_t *Command = L"Software\\Classes\\htmlfile\\shell\\open\\command";

    // Tries the user's root first, then the computer's, and proves visibility by writing a marker
    // and reading it back through HtmlHandlerCommandLine(). Success returns with FKey open; a root
    // that fails is undone before the next is tried. If both fail, FKey is null and Shows() is
    // false. An existing class in the computer's root is still used, its default value being saved
    // first.
    TRegisteredCommand()
    {
        for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            HKEY existing = nullptr;
            // Must be looked up before RegCreateKeyExW, which creates missing parent keys too:
            // afterwards the class would always exist, and PutBack() could not tell whether to
            // delete it.
            FClassWasThere = RegOpenKeyExW(root, Class, 0, KEY_READ, &existing) == ERROR_SUCCESS;
            if (existing != nullptr)
                RegCloseKey(existing);
            // The user's own handler is left alone.
            if (root == HKEY_CURRENT_USER && FClassWasThere)
                continue;
            if (RegCreateKeyExW(root, Command, 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &FKey,
                                nullptr) != ERROR_SUCCESS) {
                // A null FKey is what Shows() and PutBack() take as "nothing open here".
                FKey = nullptr;
                continue;
            }
            FRoot = root;
            // Saving comes before the marker is written; otherwise PutBack() would restore the
            // marker.
            SaveValue();
            const wchar_t marker[] = L"tavrel-test-marker.exe";
            // sizeof counts bytes and includes the terminating NUL: 23 wide characters, so 46
            // bytes.
            if (Write(REG_SZ, marker, sizeof marker) &&
                platform::HtmlHandlerCommandLine() == QStringLiteral("tavrel-test-marker.exe"))
                return;
            PutBack();
        }
    }
    ~TRegisteredCommand() { PutBack(); }
    TRegisteredCommand(const TRegisteredCommand &) = delete;
    TRegisteredCommand &operator=(const TRegisteredCommand &) = delete;

    // Whether a command written here shows in the classes root.
    bool Shows() const { return FKey != nullptr; }

    // Sets the key's default value, hence the null name. The size is in bytes and passed on
    // unchanged, so a caller can store text without its NUL. Needs an open key, so check Shows()
    // first.
    bool Write(DWORD type, const void *data, DWORD bytes)
    {
        return RegSetValueExW(FKey, nullptr, 0, type, static_cast<const BYTE *>(data), bytes) == ERROR_SUCCESS;
    }

private:
    // Asks for the size first, then reads that many raw bytes with their type, so that a value of
    // whatever type goes back exactly as it was. An existing empty value keeps FHadValue true with
    // no bytes, and is thus restored as empty, not deleted.
    void SaveValue()
    {
        DWORD bytes = 0;
        FHadValue = RegQueryValueExW(FKey, nullptr, nullptr, &FSavedType, nullptr, &bytes) == ERROR_SUCCESS;
        FSaved.assign(bytes, 0);
        if (FHadValue && bytes > 0)
            FHadValue = RegQueryValueExW(FKey, nullptr, nullptr, &FSavedType, FSaved.data(), &bytes) == ERROR_SUCCESS;
    }
    // Runs for a rejected root and again from the destructor; the null check makes the second call
    // do nothing. FRoot and FClassWasThere still describe the root FKey was opened under, because
    // this runs before the loop moves on.
    void PutBack()
    {
        if (FKey == nullptr)
            return;
        if (FHadValue)
            RegSetValueExW(FKey, nullptr, 0, FSavedType, FSaved.data(), DWORD(FSaved.size()));
        else
            RegDeleteValueW(FKey, nullptr);
        RegCloseKey(FKey);
        FKey = nullptr;
        // Removes the whole class only if it was missing before; an existing one may hold other
        // keys.
        if (!FClassWasThere)
            RegDeleteTreeW(FRoot, Class);
    }

    HKEY FRoot = nullptr;
    HKEY FKey = nullptr;
    bool FClassWasThere = false;
    bool FHadValue = false;
    DWORD FSavedType = 0;
    std::vector<BYTE> FSaved;
};

} // namespace

// The command registered for HTML files, as Windows' side reads it from the
// registry and takes its program, and the address as that program's one
// parameter.
class TestHtmlCommand : public QObject
{
    Q_OBJECT
private slots:
    void program_data()
    {
        QTest::addColumn<QString>("commandLine");
        QTest::addColumn<QString>("program");
        QTest::newRow("quoted") << "\"C:\\Program Files\\Browser\\browser.exe\""
                                << "C:\\Program Files\\Browser\\browser.exe";
        QTest::newRow("quoted, with %1") << "\"C:\\Program Files\\Browser\\browser.exe\" \"%1\""
                                         << "C:\\Program Files\\Browser\\browser.exe";
        QTest::newRow("quoted, with arguments") << "\"C:\\Program Files\\Browser\\browser.exe\" -osint -url \"%1\""
                                                << "C:\\Program Files\\Browser\\browser.exe";
        // The closing quote ends the program even with no blank after it, so -nohome does not
        // become part of the path.
        QTest::newRow("quoted, right after it") << "\"C:\\B\\browser.exe\"-nohome" << "C:\\B\\browser.exe";
        QTest::newRow("unquoted") << "C:\\Browser\\browser.exe" << "C:\\Browser\\browser.exe";
        QTest::newRow("unquoted, with %1") << "C:\\Browser\\browser.exe %1" << "C:\\Browser\\browser.exe";
        QTest::newRow("unquoted, with arguments") << "C:\\Browser\\browser.exe -nohome \"%1\""
                                                  << "C:\\Browser\\browser.exe";
        // Up to the first blank, whatever the path: the registry's own
        // entries quote such paths.
        QTest::newRow("unquoted with blanks") << "C:\\Program Files\\Browser\\browser.exe %1" << "C:\\Program";
        QTest::newRow("blanks around it") << "   \"C:\\B\\browser.exe\" %1  " << "C:\\B\\browser.exe";
        // Without a closing quote there is no telling where the path ends, so the expected program
        // is empty.
        QTest::newRow("quote not closed") << "\"C:\\Program Files\\Browser\\browser.exe %1" << "";
        QTest::newRow("empty quotes") << "\"\" %1" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void program()
    {
        QFETCH(QString, commandLine);
        QFETCH(QString, program);
        QCOMPARE(platform::RegisteredProgram(commandLine), program);
    }

    void parameter_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("parameter");
        QTest::newRow("plain") << "https://example.org/" << true << "https://example.org/";
        QTest::newRow("query") << "https://example.org/?a=1&b=2" << true << "https://example.org/?a=1&b=2";
        // A blank or tab would split the address into two parameters, so quotes are expected
        // around it; addresses without either stay unquoted.
        QTest::newRow("blank") << "https://example.org/a b" << true << "\"https://example.org/a b\"";
        QTest::newRow("tab") << "https://example.org/a\tb" << true << "\"https://example.org/a\tb\"";
        // A double quote would end the quoted parameter early and turn the rest into further
        // arguments, so no parameter at all is expected, with or without a blank.
        QTest::newRow("double quote") << "https://example.org/\" -evil" << false << "";
        QTest::newRow("double quote, no blank") << "https://example.org/a\"b" << false << "";
    }
    void parameter()
    {
        QFETCH(QString, address);
        QFETCH(bool, taken);
        QFETCH(QString, parameter);
        const std::optional<QString> got = platform::AddressParameter(address);
        QCOMPARE(got.has_value(), taken);
        // A refused address yields an empty optional, which must not be dereferenced.
        if (taken)
            QCOMPARE(*got, parameter);
    }

    // The registry's value as the handler reads it: text as it is, an
    // expandable one with the environment's variables filled in, anything
    // else nothing.
    void commandLineFromTheRegistry_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("terminated");
        QTest::addColumn<QString>("commandLine");
        QTest::newRow("text") << int(REG_SZ) << "\"C:\\B\\browser.exe\" -url \"%1\"" << true
                              << "\"C:\\B\\browser.exe\" -url \"%1\"";
        // Registry text need not be stored with its terminator. Here 23 characters go in as 46
        // bytes instead of 48, and the reader must still return all 23.
        QTest::newRow("text without its NUL") << int(REG_SZ) << "\"C:\\B\\browser.exe\" \"%1\"" << false
                                              << "\"C:\\B\\browser.exe\" \"%1\"";
        QTest::newRow("expandable") << int(REG_EXPAND_SZ) << "\"%TAVREL_TEST_BROWSERS%\\browser.exe\" \"%1\"" << true
                                    << "\"C:\\Browsers\\browser.exe\" \"%1\"";
        // Expansion leaves a variable that is not set as written, percent signs included.
        QTest::newRow("expandable, unknown variable")
            << int(REG_EXPAND_SZ) << "%TAVREL_TEST_UNSET%\\browser.exe" << true << "%TAVREL_TEST_UNSET%\\browser.exe";
        QTest::newRow("empty") << int(REG_SZ) << "" << true << "";
        // The value column is ignored for this type; the test writes the number 1 and expects an
        // empty command line.
        QTest::newRow("a number") << int(REG_DWORD) << "" << true << "";
    }
    void commandLineFromTheRegistry()
    {
        QFETCH(int, type);
        QFETCH(QString, value);
        QFETCH(bool, terminated);
        QFETCH(QString, commandLine);
        // Lives until the function returns, so the registry is put back even when a failed check
        // or the skip leaves early.
        TRegisteredCommand registered;
        if (!registered.Shows())
            QSKIP("no command for HTML files can be written where the classes root shows it");
        // Changes this process's environment only, which is enough because the handler's lookup
        // runs in the same process.
        QVERIFY(SetEnvironmentVariableW(L"TAVREL_TEST_BROWSERS", L"C:\\Browsers"));
        if (type == REG_DWORD) {
            const DWORD number = 1;
            QVERIFY(registered.Write(REG_DWORD, &number, sizeof number));
        } else {
            const std::wstring text = value.toStdWString();
            // The size decides whether the NUL that c_str() supplies is stored: one more character
            // counted, or not.
            QVERIFY(registered.Write(DWORD(type), text.c_str(),
                                     DWORD((text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t))));
        }
        QCOMPARE(platform::HtmlHandlerCommandLine(), commandLine);
    }
};

QTEST_GUILESS_MAIN(TestHtmlCommand)
#include "tst_htmlcommand.moc"
