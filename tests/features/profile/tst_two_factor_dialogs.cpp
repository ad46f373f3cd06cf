// The two-factor set-up and switch-off dialogs over a window, against a scripted API: the code
// field's rules, failures, how each dialog may be closed, the recovery codes and the clipboard,
// the QR box in the dark theme, keyboard and names.

#include "core/localization/localization_scope.h"
#include "core/theme/theme_scope.h"
#include "core/animation/animation.h"
#include "core/ui/dialog.h"
#include "core/ui/icon_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/qr_code.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "features/auth/application/auth_controller.h"
#include "core/ui/loading_button.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/two_factor_disable_dialog.h"
#include "features/profile/presentation/components/two_factor_setup_dialog.h"
#include "support/await_task.h"
#include "support/screen_harness.h"
#include "support/scripted_file_panel.h"
#include "support/stepped_animations.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Response = ScriptedHttpServer::Response;

const QString kSecret = QStringLiteral("JBMRJ6EKCWZR0FQOGWITP2VPTILP1DCI");
// Built from kSecret, so the key shown as text and the key inside the QR code agree. The @ of the
// account is percent-encoded as %40.
const QString kUri = QStringLiteral("otpauth://totp/MerovaneCRM:anna%40example.com?secret=") + kSecret
    + QStringLiteral("&issuer=MerovaneCRM");
// The order counts: the labels are compared with this list as it stands. The clipboard and file
// checks spell the same codes out, so a change here needs the same change there.
const QStringList kCodes{QStringLiteral("abcd-efgh"), QStringLiteral("jkmn-pqrs"), QStringLiteral("tuvw-xyz2")};

// Looks the text up at the moment of the call, so an expected text follows the language in force
// then. Call it after DialogHost has chosen one.
QString t(const QString &key)
{
    return currentLocalizations().t(key);
}

// Gives an empty string when the body is not JSON, lacks the key or holds something other than a
// string there. A comparison with a real code then fails plainly instead of throwing.
QString member(const ScriptedHttpServer::Request &request, const char *name)
{
    const Json body = json::parse(request.body).value_or(Json());
    return body.contains(name) && body[name].is_string() ? json::toQString(body[name].get<std::string>()) : QString();
}

QByteArray setupAnswer()
{
    Json body = Json::object();
    body["secret"] = json::toStd(kSecret);
    body["otpauth_uri"] = json::toStd(kUri);
    return QByteArray::fromStdString(body.dump());
}

QByteArray codesAnswer()
{
    Json codes = Json::array();
    for (const QString &code : kCodes)
        codes.push_back(json::toStd(code));
    return QByteArray::fromStdString(Json{{"recovery_codes", codes}}.dump());
}

const QString setupPath = QStringLiteral("/auth/2fa/setup");
const QString enablePath = QStringLiteral("/auth/2fa/enable");
const QString disablePath = QStringLiteral("/auth/2fa/disable");

// A signed-in registry and a window to open the dialogs over.
struct DialogHost {
    // Declared before the window, so destroyed after it: the window and the dialogs inside it go
    // while the container they were opened with still exists.
    ScreenHarness harness;
    QWidget window;

    // Each wait depends on the step before it: language, stored session, sign-in, loaded profile.
    // A wait that runs out only logs a warning and construction carries on, so look for these
    // warnings first when a test fails somewhere unexpected.
    DialogHost()
    {
        ScreenHarness::useLanguage(QStringLiteral("en"));
        harness.storeSession(ScreenHarness::userJson(QStringLiteral("Kovács Anna"), QStringLiteral("anna@example.com")));
        if (!harness.waitForStatus(AuthStatus::authenticated))
            qWarning("The session check did not sign the test user in");
        // As on the profile screen, the dialogs open over a loaded profile (see tst_profile_sheets).
        if (!QTest::qWaitFor([this] { return !harness.container().read(profileControllerProvider).state().isLoading(); }))
            qWarning("The profile did not load");
        // By default all three calls succeed. A test that wants a refusal, a malformed answer or a
        // held one replaces the answer after constructing the host and before opening the dialog.
        harness.server.setResponse(setupPath, Response::json(setupAnswer()));
        harness.server.setResponse(enablePath, Response::json(codesAnswer()));
        harness.server.setResponse(disablePath, Response::json(R"({"detail":"ok"})"));
        window.resize(900, 900);
        window.show();
        // QApplication::focusWidget() reports a widget only while its window is active, and many
        // checks below compare with it.
        QApplication::setActiveWindow(&window);
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The test window did not become active");
    }

    // Any name other than "setup" opens the switch-off dialog. The tests expect the task to end
    // with true when the change went through, false on cancel, and no value when the dialog was
    // dismissed by Escape or a click outside.
    QCoro::Task<std::optional<bool>> open(const QString &which)
    {
        return which == QLatin1String("setup") ? showTwoFactorSetupDialog(&window, harness.container())
                                                : showTwoFactorDisableDialog(&window, harness.container());
    }

    // Looks widgets up by object name and gives null when there is none. The tests use that null
    // to tell which view is showing, so renaming a widget in a dialog can make a "not there" check
    // pass for the wrong reason.
    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return window.findChild<T *>(name);
    }
    Dialog *dialog() const { return window.findChild<Dialog *>(); }
    TextField *code() const { return find<TextField>(QStringLiteral("CodeField")); }
    LoadingButton *submit() const { return find<LoadingButton>(QStringLiteral("SubmitButton")); }
    TextButton *cancel() const { return find<TextButton>(QStringLiteral("CancelButton")); }
    // The inline error, or nothing while none is shown.
    std::optional<QString> error() const
    {
        auto *label = find<QLabel>(QStringLiteral("InlineError"));
        // Asks whether the label would show if the window did, so a label left in place but hidden
        // counts as no error.
        if (!label || !label->isVisibleTo(&window))
            return std::nullopt;
        return label->text();
    }
    // The path the main button sends the code to. The call that fetches the secret goes to
    // setupPath and is not counted here.
    QString pathOf(const QString &which) const { return which == QLatin1String("setup") ? enablePath : disablePath; }
    // Opens a dialog and waits until its code field is there.
    bool openReady(const QString &which, std::optional<QCoro::Task<std::optional<bool>>> &task)
    {
        // The task stays with the caller, because the dialog is still open when this returns. The
        // caller closes the dialog later and then awaits the task; a false return means the field
        // did not show within five seconds.
        task.emplace(open(which));
        return QTest::qWaitFor([this] { return code() && code()->isVisible(); }, 5000);
    }
    // Reads the profile held in the container, not the scripted server, so it shows whether the
    // dialog's success reached the rest of the app. It is also false while there is no profile
    // value.
    bool twoFactorOn()
    {
        const User *user = harness.container().read(profileControllerProvider).state().valueOrNull();
        return user && user->twoFactorEnabled;
    }
};

// Sends key events instead of setting the text, so the field's length limit and handlers act as
// they do for a user: typing 1234567 leaves 123456.
void typeCode(TextField *field, const QString &text)
{
    field->lineEdit()->clear();
    field->lineEdit()->setFocus();
    QTest::keyClicks(field->lineEdit(), text);
}

// The message is on the window's bar, or waits its turn there.
bool announced(QWidget *window, const QString &text)
{
    // A message can wait while an earlier one still holds the bar, so looking at the current text
    // alone would miss it.
    MessageBarHost *bars = MessageBarHost::of(window);
    return bars->currentText() == text || bars->queued().contains(text);
}

// The permission bits of a file, or -1 when it is not there.
int modeOf(const QString &path)
{
    struct stat info {};
    // The mask drops the file type bits that stat puts in the same number: a regular file with
    // mode 0100600 comes out as 0600, ready to compare with an octal literal.
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with non-empty text, so both count as a failure there.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The most permissive umask for a test's length: a file made with default permissions would be
// readable by all.
struct OpenUmask {
    // umask() sets the new mask and returns the old one, which the destructor puts back, also when
    // a check returns early. The mask belongs to the whole process. Under a strict mask such as
    // 077 a file created with 0666 would end up 0600 by luck; with 0 it stays 0666 and the check
    // on 0600 catches it.
    mode_t previous = ::umask(0);
    ~OpenUmask() { ::umask(previous); }
};

} // namespace

// The tests share one pattern: build a DialogHost, open a dialog, act on widgets found by object
// name, close the dialog, then await its task. No dialog is left open for the next test. A slot
// ending in _data supplies the rows for the slot of the same name without the ending.
class TestTwoFactorDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void setupToRecoveryCodes();
    void recoveryCodesSavedToAFile_data();
    void recoveryCodesSavedToAFile();
    void codeFieldRules_data();
    void codeFieldRules();
    void enterInTheCodeFieldDoesNothing();
    void codeAndHintSitCentred();
    void wrongCodeThenCorrected_data();
    void wrongCodeThenCorrected();
    void failedSetupOffersCancel_data();
    void failedSetupOffersCancel();
    void howEachDialogCloses_data();
    void howEachDialogCloses();
    void qrBoxStaysWhiteInTheDarkTheme();
    void keyboardAndNames();
    void focusLandsInTheCodeFieldWhateverComesFirst_data();
    void focusLandsInTheCodeFieldWhateverComesFirst();
    void codeFieldIsANamedTextField_data();
    void codeFieldIsANamedTextField();
};

void TestTwoFactorDialogs::initTestCase()
{
    // Set once for the class, so the tests need not wait for transitions. The one on where the
    // focus lands steps the frames itself.
    Animation::setEnabled(false);
}

void TestTwoFactorDialogs::setupToRecoveryCodes()
{
    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    // A QCoro task starts running at once, up to its first suspension, so the loading view can be
    // checked straight after this call.
    task.emplace(host.open(QStringLiteral("setup")));
    // Until the set-up answer is in (the event loop has not run yet): only a progress indicator.
    QVERIFY(host.find(QStringLiteral("Loading")) && host.find(QStringLiteral("Loading"))->isVisible());
    QVERIFY(!host.submit() && !host.cancel() && !host.code());
    QTRY_VERIFY(host.code() && host.code()->isVisible());
    // Opening the dialog asks for a secret exactly once.
    QCOMPARE(host.harness.server.requestsTo(setupPath).size(), 1);
    QVERIFY(!host.find(QStringLiteral("Loading")));
    // The set-up view: the QR code of the URI, the key exactly as received, focus in the code.
    QCOMPARE(host.find<QrCode>(QStringLiteral("QrCode"))->data(), kUri);
    QVERIFY(host.find<QrCode>(QStringLiteral("QrCode"))->isEncoded());
    QCOMPARE(host.find<QTextEdit>(QStringLiteral("SecretKey"))->toPlainText(), kSecret);
    QCOMPARE(QApplication::focusWidget(), host.code()->lineEdit());
    // One bullet for each of the six digits, cut from the longer password hint.
    QCOMPARE(host.code()->hint(), t(QStringLiteral("auth.passwordBullets")).left(6));

    MessageBarHost *bars = MessageBarHost::of(&host.window);
    QTest::mouseClick(host.find<IconButton>(QStringLiteral("CopyKeyButton")), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), kSecret);
    QTRY_COMPARE(bars->currentText(), t(QStringLiteral("twoFactor.keyCopied")));

    typeCode(host.code(), QStringLiteral("123456"));
    QTest::mouseClick(host.submit(), Qt::LeftButton);
    QTRY_VERIFY(host.find(QStringLiteral("RecoveryCodesView")));
    // value(0) gives a default request when none arrived, which member() turns into an empty
    // string, so the check fails instead of reading past the end.
    QCOMPARE(member(host.harness.server.requestsTo(enablePath).value(0), "code"), QStringLiteral("123456"));
    // The profile already says on while the recovery codes are showing: it does not wait for the
    // Done button.
    QVERIFY(host.twoFactorOn());
    // Only the recovery codes now, in the order received, and no cancel.
    QTRY_VERIFY(!host.code());
    QVERIFY(!host.cancel());
    // findChildren() lists children in the order they were added to their parent, so this compares
    // the order of the codes as well as their text.
    QStringList shown;
    for (QLabel *label : host.find(QStringLiteral("RecoveryCodes"))->findChildren<QLabel *>())
        shown << label->text();
    QCOMPARE(shown, kCodes);

    QTest::mouseClick(host.find<QAbstractButton>(QStringLiteral("CopyAllButton")), Qt::LeftButton);
    // Line breaks stand between the codes only. The saved file differs: it has one after the last
    // code too.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("abcd-efgh\njkmn-pqrs\ntuvw-xyz2"));
    QVERIFY(bars->currentText() == t(QStringLiteral("twoFactor.codesCopied"))
            || bars->queued().contains(t(QStringLiteral("twoFactor.codesCopied"))));

    QTest::mouseClick(host.find<QAbstractButton>(QStringLiteral("DoneButton")), Qt::LeftButton);
    // The task is moved out, so the optional holds a spent task from here on and must not be
    // awaited again.
    const auto outcome = awaitTask(std::move(*task));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
}

void TestTwoFactorDialogs::recoveryCodesSavedToAFile_data()
{
    // The target picks the scene built on disk or in the panel; the outcome picks which message is
    // expected: saved, failed, or neither of the two.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("a new file") << "new" << "saved";
    // Replaced whole: the old file's permissions and its other names never see the codes.
    QTest::newRow("over a file readable by all") << "readable by all" << "saved";
    QTest::newRow("the panel cancelled") << "cancelled" << "nothing";
    // The missing folder must be reported, not created: the listing at the end has to match the
    // one taken before.
    QTest::newRow("a folder that is not there") << "missing folder" << "failed";
    // The chosen path is itself a directory, so no file can take its place.
    QTest::newRow("a folder by that name") << "folder" << "failed";
}

void TestTwoFactorDialogs::recoveryCodesSavedToAFile()
{
    QFETCH(QString, target);
    QFETCH(QString, outcome);
    // Stands first so that the mask is open before anything is written and is put back last, after
    // the host and the temporary folder are gone.
    const OpenUmask umask;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QString path = folder.filePath(QStringLiteral("codes.txt"));
    const QString otherName = folder.filePath(QStringLiteral("old.txt"));
    if (target == QLatin1String("readable by all")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old\n");
        old.close();
        // With the mask at 0 the new file would be more open than this. The explicit 0644 gives
        // the later check on the old file a known value.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        // A hard link gives the same file a second name. Writing the codes into the existing file
        // would show them under old.txt as well; putting a new file in its place leaves old.txt
        // with its old text and 0644.
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(otherName).constData()) == 0);
    } else if (target == QLatin1String("missing folder")) {
        path = folder.filePath(QStringLiteral("gone/codes.txt"));
    } else if (target == QLatin1String("folder")) {
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("codes.txt")));
    }
    // Taken once the scene is built and before the dialog opens. Hidden names are included, so a
    // temporary file starting with a dot would show up in the comparison at the end.
    const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    DialogHost host;
    const auto panel = ScriptedFilePanel::install();
    // The cancelled row leaves the choice unset. The failing rows do choose a path, so their
    // failure comes from the writing and not from the panel.
    if (target != QLatin1String("cancelled"))
        panel->chosen = path;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(QStringLiteral("setup"), task));
    typeCode(host.code(), QStringLiteral("123456"));
    QTest::mouseClick(host.submit(), Qt::LeftButton);
    QTRY_VERIFY(host.find(QStringLiteral("SaveCodesButton")));
    QTest::mouseClick(host.find<QAbstractButton>(QStringLiteral("SaveCodesButton")), Qt::LeftButton);

    // The save panel, in the documents folder, proposing the name and text files.
    QCOMPARE(panel->calls.size(), 1);
    // The panel has been asked by the time the click returns, which is why the call is read here
    // without waiting.
    const ScriptedFilePanel::Call asked = panel->calls.constFirst();
    QVERIFY(asked.save);
    QCOMPARE(asked.directory, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    QCOMPARE(asked.suggestedName, t(QStringLiteral("twoFactor.codesFileName")));
    QCOMPARE(asked.groups.size(), 1);
    // The extension is given without a dot.
    QCOMPARE(asked.groups.constFirst().extensions, QStringList{QStringLiteral("txt")});

    const QString saved = t(QStringLiteral("twoFactor.codesSaved"));
    const QString failed = t(QStringLiteral("twoFactor.codesSaveError"));
    if (outcome == QLatin1String("saved")) {
        QTRY_VERIFY(announced(&host.window, saved));
        // One code a line, a line break after the last, readable by its owner only.
        QCOMPARE(contentsOf(path), QByteArray("abcd-efgh\njkmn-pqrs\ntuvw-xyz2\n"));
        // Holds for the replaced file too: the 0644 of the file that stood there must not carry
        // over.
        QCOMPARE(modeOf(path), 0600);
    } else if (outcome == QLatin1String("failed")) {
        QTRY_VERIFY(announced(&host.window, failed));
        QVERIFY(!announced(&host.window, saved));
    } else {
        QVERIFY(!announced(&host.window, saved) && !announced(&host.window, failed));
    }
    if (target == QLatin1String("readable by all")) {
        // The link made above still leads to the old file, untouched in text and permissions.
        QCOMPARE(contentsOf(otherName), QByteArray("old\n"));
        QCOMPARE(modeOf(otherName), 0644);
    }
    // No file half-written or left aside.
    QStringList expected = before;
    // Only this row adds a name. Over an existing file the earlier listing already holds codes.txt
    // and old.txt, and in the cancelled and failing rows nothing may change.
    if (target == QLatin1String("new"))
        expected << QStringLiteral("codes.txt");
    expected.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), expected);

    // The codes stay on screen whatever happened.
    QVERIFY(host.find(QStringLiteral("RecoveryCodesView")));
    // Done closes the dialog after a failed or cancelled save as well, and awaiting the task lets
    // it end before the host is destroyed.
    host.find<QAbstractButton>(QStringLiteral("DoneButton"))->click();
    QVERIFY_OK(awaitTask(std::move(*task)));
}

void TestTwoFactorDialogs::codeFieldRules_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("inField");
    QTest::addColumn<QString>("sent");  // empty: refused before any request

    // Both dialogs must keep the same rules, so each row exists twice, told apart by its prefix,
    // as in "setup: five digits" and "disable: five digits".
    for (const QString &which : {QStringLiteral("setup"), QStringLiteral("disable")}) {
        const QByteArray prefix = which.toLatin1() + ": ";
        QTest::newRow(prefix + "five digits") << which << "12345" << "12345" << "";
        // Six characters that trim to five are refused the same way.
        QTest::newRow(prefix + "five digits and a space") << which << "12345 " << "12345 " << "";
        // The seventh character is dropped as it is typed, not when the code is sent, so the field
        // and the request both hold 123456.
        QTest::newRow(prefix + "a seventh character") << which << "1234567" << "123456" << "123456";
        // No filter: the server judges letters and blanks.
        QTest::newRow(prefix + "letters and a blank") << which << "ab cd1" << "ab cd1" << "ab cd1";
        // The leading blank takes one of the six places, and trimming leaves five characters:
        // refused. The blank inside "ab cd1" survives trimming, so that row counts six and is
        // sent.
        QTest::newRow(prefix + "blank around a code") << which << " 12345" << " 12345" << "";
    }
}

void TestTwoFactorDialogs::codeFieldRules()
{
    QFETCH(QString, which);
    QFETCH(QString, typed);
    QFETCH(QString, inField);
    QFETCH(QString, sent);

    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(which, task));
    typeCode(host.code(), typed);
    QCOMPARE(host.code()->text(), inField);
    QTest::mouseClick(host.submit(), Qt::LeftButton);

    if (sent.isEmpty()) {
        // Compared at once, without waiting: the refusal happens during the click.
        QCOMPARE(host.error(), std::optional<QString>(t(QStringLiteral("twoFactor.codeRequired"))));
        // Refused before the call: never busy, and the text stays.
        QVERIFY(!host.submit()->isLoading());
        QCOMPARE(host.code()->text(), inField);
        QVERIFY(host.harness.server.requestsTo(host.pathOf(which)).isEmpty());
        host.cancel()->click();
    } else {
        // The request travels through the event loop, so this one has to be waited for.
        QTRY_COMPARE(host.harness.server.requestsTo(host.pathOf(which)).size(), 1);
        QCOMPARE(member(host.harness.server.requestsTo(host.pathOf(which))[0], "code"), sent);
        // After a success the set-up dialog stays to show the recovery codes and needs Done. The
        // switch-off dialog closes by itself.
        if (which == QLatin1String("setup")) {
            QTRY_VERIFY(host.find(QStringLiteral("DoneButton")));
            host.find<QAbstractButton>(QStringLiteral("DoneButton"))->click();
        }
    }
    const auto outcome = awaitTask(std::move(*task));
    QVERIFY_OK(outcome);
    // Follows from the row: "five digits" sends nothing, is cancelled and ends with false; "a
    // seventh character" sends 123456 and ends with true.
    QCOMPARE(*outcome, std::optional<bool>(!sent.isEmpty()));
}

void TestTwoFactorDialogs::enterInTheCodeFieldDoesNothing()
{
    // A new host for each dialog, so the second pass starts with no requests recorded and no
    // dialog open.
    for (const QString &which : {QStringLiteral("setup"), QStringLiteral("disable")}) {
        DialogHost host;
        std::optional<QCoro::Task<std::optional<bool>>> task;
        QVERIFY(host.openReady(which, task));
        typeCode(host.code(), QStringLiteral("123456"));
        // Return and the keypad's Enter are separate keys in Qt, so both are pressed. The code is
        // complete at this point: had either key pressed the main button, a request would follow.
        QTest::keyClick(host.code()->lineEdit(), Qt::Key_Return);
        QTest::keyClick(host.code()->lineEdit(), Qt::Key_Enter);
        QVERIFY(!host.submit()->isLoading());
        QVERIFY(!host.error());
        QVERIFY(host.dialog() && !host.dialog()->isClosed());
        QVERIFY(host.harness.server.requestsTo(host.pathOf(which)).isEmpty());
        host.cancel()->click();
        QVERIFY_OK(awaitTask(std::move(*task)));
    }
}

// Where the ink of a widget's picture lies: pixels far from the colour at its left edge.
QRect inkBounds(QWidget *widget)
{
    const QImage image = widget->grab().toImage();
    // The pixel at x = 1, halfway down, stands for the background. This needs a widget with
    // nothing drawn there, which holds for short centred text.
    const QColor background = image.pixelColor(1, image.height() / 2);
    // Starts as a null rectangle, which leaves the other side of a union unchanged. A picture
    // without ink therefore returns width 0, and the caller's check on the width reports it.
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The differences of the three channels are added up. A pixel 30 away in each gives 90
            // and is still background; 31 in each gives 93 and counts as ink. This keeps faint
            // smoothing at the edges of letters out of the bounds.
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - background.red()) + qAbs(c.green() - background.green())
                    + qAbs(c.blue() - background.blue()) > 90)
                bounds |= QRect(x, y, 1, 1);
        }
    return bounds;
}

void TestTwoFactorDialogs::codeAndHintSitCentred()
{
    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(QStringLiteral("disable"), task));
    QLineEdit *edit = host.code()->lineEdit();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    // The hint shows while the empty field has the focus, in the middle.
    const int middle = edit->width() / 2;
    QRect ink = inkBounds(edit);
    // An empty focused field can still show a text cursor. Ink wider than 40 pixels cannot be the
    // cursor alone, so the hint must be there.
    QVERIFY2(ink.width() > 40, "no hint drawn");
    // A few pixels of play, since the cursor may be part of the ink and glyphs are not
    // symmetrical.
    QVERIFY2(qAbs(ink.center().x() - middle) <= 6, qPrintable(QStringLiteral("hint at %1").arg(ink.center().x())));
    // And so does the code as it is typed, one character or six.
    for (const QString &typed : {QStringLiteral("4"), QStringLiteral("48"), QStringLiteral("48213"), QStringLiteral("482136")}) {
        // Emptied before each sample, so "48" is typed as two characters and does not follow on
        // from "4".
        edit->clear();
        QTest::keyClicks(edit, typed);
        ink = inkBounds(edit);
        QVERIFY2(qAbs(ink.center().x() - middle) <= 6,
                 qPrintable(QStringLiteral("%1 at %2").arg(edit->text()).arg(ink.center().x())));
    }
    QCOMPARE(edit->text(), QStringLiteral("482136"));
    host.cancel()->click();
    QVERIFY_OK(awaitTask(std::move(*task)));
}

void TestTwoFactorDialogs::wrongCodeThenCorrected_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    // The expected text is either the server's own words or a key starting with "twoFactor.". Keys
    // are translated in the test itself, because the rows are built before its DialogHost sets the
    // language.
    QTest::addColumn<QString>("expected");

    QTest::newRow("setup, wrong code") << "setup" << 400 << QByteArray(R"({"detail":"Érvénytelen vagy lejárt kód."})")
                                       << "Érvénytelen vagy lejárt kód.";
    // No list of codes: an answer of the wrong shape gets the dialog's own text.
    QTest::newRow("setup, malformed answer") << "setup" << 200 << QByteArray(R"({"recovery_codes":5})")
                                             << "twoFactor.verifyError";
    // The switch-off dialog shows the server's detail word for word, just as the set-up dialog
    // does.
    QTest::newRow("disable, wrong code") << "disable" << 400
                                         << QByteArray(R"({"detail":"Érvénytelen vagy lejárt kód."})")
                                         << "Érvénytelen vagy lejárt kód.";
}

void TestTwoFactorDialogs::wrongCodeThenCorrected()
{
    QFETCH(QString, which);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);

    DialogHost host;
    const QString path = host.pathOf(which);
    // Replaces the success answer that DialogHost put on this path.
    host.harness.server.setResponse(path, Response::json(answer, status));
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(which, task));

    // While the request runs, the main button is busy and cancel is off.
    bool busy = false;
    bool cancelEnabled = true;
    std::optional<QString> errorWhileRunning = QStringLiteral("not seen");
    // Connected after the dialog is ready, so the request for the secret is not seen here. It runs
    // for both submissions and overwrites its values: busy and cancelEnabled are checked after the
    // first, errorWhileRunning at the end, when it holds what the second one saw. The window as
    // context ends the connection with the host.
    connect(&host.harness.server, &ScriptedHttpServer::requestReceived, &host.window, [&] {
        busy = host.submit()->isLoading();
        cancelEnabled = host.cancel()->isEnabled();
        errorWhileRunning = host.error();
    });
    typeCode(host.code(), QStringLiteral("111111"));
    QTest::mouseClick(host.submit(), Qt::LeftButton);
    const QString shown = expected.startsWith(QLatin1String("twoFactor.")) ? t(expected) : expected;
    QTRY_COMPARE(host.error(), std::optional<QString>(shown));
    QVERIFY(busy);
    QVERIFY(!cancelEnabled);
    QVERIFY(!host.submit()->isLoading());
    QVERIFY(host.cancel()->isEnabled());
    // The same view, with the code as typed.
    QCOMPARE(host.code()->text(), QStringLiteral("111111"));
    QVERIFY(host.dialog() && !host.dialog()->isClosed());

    // Corrected and sent again: the error goes while the request runs.
    host.harness.server.setResponse(path, which == QLatin1String("setup") ? Response::json(codesAnswer())
                                                                          : Response::json(R"({"detail":"ok"})"));
    // Edits the text as a user would: 111111 loses its last digit and gains a 2, giving the 111112
    // checked below. It also shows that the field is editable again after the failure.
    QTest::keyClick(host.code()->lineEdit(), Qt::Key_End);
    QTest::keyClick(host.code()->lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(host.code()->lineEdit(), Qt::Key_2);
    QTest::mouseClick(host.submit(), Qt::LeftButton);
    if (which == QLatin1String("setup")) {
        QTRY_VERIFY(host.find(QStringLiteral("DoneButton")));
        host.find<QAbstractButton>(QStringLiteral("DoneButton"))->click();
    }
    const auto outcome = awaitTask(std::move(*task));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
    // The error was on screen before the second click and had gone by the time the server saw the
    // request.
    QCOMPARE(errorWhileRunning, std::nullopt);
    const auto requests = host.harness.server.requestsTo(path);
    QCOMPARE(requests.size(), 2);
    QCOMPARE(member(requests[1], "code"), QStringLiteral("111112"));
    // The profile follows the dialog that succeeded: on after set-up, off after switch-off.
    QCOMPARE(host.twoFactorOn(), which == QLatin1String("setup"));
}

void TestTwoFactorDialogs::failedSetupOffersCancel_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QString>("expected");
    // Here the text comes under "message", while the wrong-code rows use "detail". Both have to
    // reach the user unchanged.
    QTest::newRow("refused") << 500 << QByteArray(R"({"message":"A szolgáltatás nem érhető el."})")
                             << "A szolgáltatás nem érhető el.";
    // Valid JSON, but a list where an object is expected. The status is 200, so only the shape of
    // the answer can give it away.
    QTest::newRow("malformed answer") << 200 << QByteArray("[1]") << "twoFactor.setupStartError";
}

void TestTwoFactorDialogs::failedSetupOffersCancel()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QString, expected);

    DialogHost host;
    host.harness.server.setResponse(setupPath, Response::json(answer, status));
    // Calls open() directly, since openReady() waits for a code field that does not appear when
    // the set-up fails.
    auto result = host.open(QStringLiteral("setup"));
    // The loading view has no cancel button, so its arrival marks the end of loading.
    QTRY_VERIFY(host.cancel());
    const QString shown = expected.startsWith(QLatin1String("twoFactor.")) ? t(expected) : expected;
    QCOMPARE(host.error(), std::optional<QString>(shown));
    QVERIFY(!host.code());
    QVERIFY(!host.submit());
    QVERIFY(!host.find(QStringLiteral("Loading")));
    // Cancel must take the focus, so that the dialog can be left by keyboard. The key press below
    // relies on it.
    QCOMPARE(QApplication::focusWidget(), host.cancel());

    QTest::keyClick(host.cancel(), Qt::Key_Space);
    const auto outcome = awaitTask(std::move(result));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(false));
    QVERIFY(host.harness.server.requestsTo(enablePath).isEmpty());
}

void TestTwoFactorDialogs::howEachDialogCloses_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");  // "open", "nothing" or "false"

    // The set-up dialog ignores Escape and a click outside, while the switch-off dialog closes on
    // both. Those end without a value, which the caller can tell from the false of a cancel.
    QTest::newRow("setup, Escape") << "setup" << "escape" << "open";
    QTest::newRow("setup, click outside") << "setup" << "outside" << "open";
    QTest::newRow("setup, cancel") << "setup" << "cancel" << "false";
    QTest::newRow("disable, Escape") << "disable" << "escape" << "nothing";
    QTest::newRow("disable, click outside") << "disable" << "outside" << "nothing";
    QTest::newRow("disable, cancel") << "disable" << "cancel" << "false";
}

void TestTwoFactorDialogs::howEachDialogCloses()
{
    QFETCH(QString, which);
    QFETCH(QString, action);
    QFETCH(QString, expected);

    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(which, task));
    // The Dialog widget reaches beyond its panel, so a click at (4, 4) of it lands outside the
    // panel.
    Dialog *dialog = host.dialog();
    if (action == QLatin1String("escape"))
        QTest::keyClick(host.code()->lineEdit(), Qt::Key_Escape);
    else if (action == QLatin1String("outside"))
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
    else
        QTest::mouseClick(host.cancel(), Qt::LeftButton);

    // A dialog that rightly stayed open still has to be closed before its task can end. It is
    // cancelled here, so the row then expects false like the cancel rows.
    if (expected == QLatin1String("open")) {
        QVERIFY(!dialog->isClosed());
        host.cancel()->click();
        expected = QStringLiteral("false");
    }
    const auto outcome = awaitTask(std::move(*task));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, expected == QLatin1String("false") ? std::optional<bool>(false) : std::nullopt);
    // Cancelling sends nothing.
    QVERIFY(host.harness.server.requestsTo(host.pathOf(which)).isEmpty());
}

void TestTwoFactorDialogs::qrBoxStaysWhiteInTheDarkTheme()
{
    // Set before the host is built, so the window and the dialog start out dark. The theme is
    // shared by the whole process and therefore goes back to light at the end.
    ThemeScope::instance().setTheme(AppTheme::dark(), false);
    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(QStringLiteral("setup"), task));
    QWidget *box = host.find(QStringLiteral("QrBox"));
    QVERIFY(box);
    // 180 of code, 12 of padding each side.
    QTRY_COMPARE(box->size(), QSize(204, 204));
    // Worked out anew on each call, because the box moves while the dialog grows; a position taken
    // once would go stale during the wait below.
    auto boxOnWindow = [&] { return QRect(box->mapTo(&host.window, QPoint(0, 0)), box->size()); };
    // The dialog has grown from the loading view to hold the whole box.
    QTRY_VERIFY(host.dialog()->panel()->geometry().contains(boxOnWindow()));
    // Fixed only now that the layout has settled. The sample points are offsets from its corner:
    // in the 204-pixel box, (6, 102) and (102, 6) lie in the padding, (16, 16) is 4 pixels into
    // the code's edge, and (196, 196) is in the padding of the far corner.
    const QRect onWindow = boxOnWindow();
    const QImage shot = host.window.grab().toImage();
    // Inside the outline: the 12 of padding and the code's quiet zone are white.
    for (const QPoint &p : {QPoint(6, onWindow.height() / 2), QPoint(onWindow.width() / 2, 6),
                            QPoint(12 + 4, 12 + 4), QPoint(onWindow.width() - 8, onWindow.height() - 8)})
        QCOMPARE(QColor(shot.pixel(onWindow.topLeft() + p)).name(), QStringLiteral("#ffffff"));
    // The dialog around it is the dark surface.
    const QPoint beside = onWindow.topLeft() + QPoint(-12, onWindow.height() / 2);
    // Twelve pixels left of the box, at half its height, so past its outline.
    QCOMPARE(QColor(shot.pixel(beside)), appColors().surface);
    host.cancel()->click();
    QVERIFY_OK(awaitTask(std::move(*task)));
    ThemeScope::instance().setTheme(AppTheme::light(), false);
}

void TestTwoFactorDialogs::keyboardAndNames()
{
    DialogHost host;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(QStringLiteral("setup"), task));
    // Qt owns and caches the interface it returns, so nothing is deleted here. The widget must
    // exist.
    auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    // A dialog named by its title, for each view.
    QCOMPARE(QAccessible::queryAccessibleInterface(host.dialog())->role(), QAccessible::Dialog);
    QCOMPARE(name(host.dialog()), t(QStringLiteral("twoFactor.title")));
    // The field carries the same text as its name that appears as the error for a code that is too
    // short.
    QCOMPARE(name(host.code()->lineEdit()), t(QStringLiteral("twoFactor.codeRequired")));
    QCOMPARE(name(host.find(QStringLiteral("CopyKeyButton"))), t(QStringLiteral("common.copy")));
    QCOMPARE(name(host.submit()), t(QStringLiteral("twoFactor.enable")));
    QCOMPARE(name(host.cancel()), t(QStringLiteral("common.cancel")));

    // Tab, from the code field: the main button, cancel, the key's copy button, and round.
    QList<QWidget *> visited{QApplication::focusWidget()};
    // Follows the focus until it is back at the start. The limit of eight steps ends the loop if
    // it does not come round; the list is then too long and the comparison fails.
    for (int i = 0; i < 8; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == visited.first())
            break;
        visited << QApplication::focusWidget();
    }
    // The box showing the key is not a stop on the way, although its text can be read there.
    const QList<QWidget *> expected{host.code()->lineEdit(), host.submit(), host.cancel(),
                                    host.find(QStringLiteral("CopyKeyButton"))};
    QCOMPARE(visited, expected);

    // Space on the copy button copies the key; the recovery view's buttons work from the keyboard.
    QTest::keyClick(host.find(QStringLiteral("CopyKeyButton")), Qt::Key_Space);
    QCOMPARE(QGuiApplication::clipboard()->text(), kSecret);
    typeCode(host.code(), QStringLiteral("123456"));
    // Return does nothing in the code field, so the main button needs the focus before the key is
    // pressed on it.
    host.submit()->setFocus();
    // The focus goes straight to the recovery view, not through the set-up view's other controls.
    QList<QPointer<QWidget>> focusedOnTheWay;
    // Connected after the focus was put on the main button, so that move is not recorded. The list
    // holds QPointers because the set-up view's widgets are removed during the change; an entry
    // for one would turn null instead of dangling.
    QMetaObject::Connection watch = connect(qApp, &QApplication::focusChanged, &host.window,
                                            [&](QWidget *, QWidget *now) { focusedOnTheWay << now; });
    QTest::keyClick(host.submit(), Qt::Key_Return);
    QTRY_VERIFY(host.find(QStringLiteral("DoneButton")));
    QCOMPARE(QApplication::focusWidget(), host.find(QStringLiteral("CopyAllButton")));
    // The Tab presses below would otherwise add to the list before the test ends.
    disconnect(watch);
    // Exactly one entry: a stop at cancel or the copy button, or a moment without focus, would add
    // another.
    QCOMPARE(focusedOnTheWay, QList<QPointer<QWidget>>{host.find(QStringLiteral("CopyAllButton"))});
    // The dialog's name changes with the view, so a screen reader does not go on announcing the
    // set-up title.
    QCOMPARE(name(host.dialog()), t(QStringLiteral("twoFactor.recoveryTitle")));
    QCOMPARE(name(host.find(QStringLiteral("CopyAllButton"))), t(QStringLiteral("twoFactor.copyAll")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), host.find(QStringLiteral("SaveCodesButton")));
    QCOMPARE(name(host.find(QStringLiteral("SaveCodesButton"))), t(QStringLiteral("twoFactor.saveAsFile")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), host.find(QStringLiteral("DoneButton")));
    QCOMPARE(name(host.find(QStringLiteral("DoneButton"))), t(QStringLiteral("twoFactor.done")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    const auto outcome = awaitTask(std::move(*task));
    QVERIFY_OK(outcome);
    QCOMPARE(*outcome, std::optional<bool>(true));
}

// The focus is in the code field once the view shows, whether the secret arrives while the
// dialog is still coming (its panel hidden, a picture of it moving) or after it has arrived.
void TestTwoFactorDialogs::focusLandsInTheCodeFieldWhateverComesFirst_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("secretFirst");
    QTest::newRow("set-up, the secret arrives on the way") << "setup" << true;
    QTest::newRow("set-up, the secret arrives after") << "setup" << false;
    QTest::newRow("switch-off") << "disable" << false;
}

void TestTwoFactorDialogs::focusLandsInTheCodeFieldWhateverComesFirst()
{
    QFETCH(QString, which);
    QFETCH(bool, secretFirst);
    DialogHost host;
    // Keeps the set-up request unanswered until the test releases it. The switch-off row does not
    // depend on this answer.
    host.harness.server.setResponse(setupPath, Response::held());
    // From here the test moves the frames itself, which lets it choose whether the secret arrives
    // before or after the panel shows.
    SteppedAnimations clock;
    std::optional<QCoro::Task<std::optional<bool>>> task;
    task.emplace(host.open(which));
    Dialog *dialog = host.dialog();
    QVERIFY(dialog && !dialog->panel()->isVisible());
    // Waits for the request first, since nothing can be released before it has arrived. The
    // returned count of 1 shows that exactly one was waiting. The code field then appears once the
    // answer is handled.
    const auto secretArrives = [&] {
        QTRY_COMPARE(host.harness.server.requestsTo(setupPath).size(), 1);
        QCOMPARE(host.harness.server.releaseHeld(setupPath, Response::json(setupAnswer())), 1);
        QTRY_VERIFY(host.code());
    };
    // One frame in, the dialog is under way and its panel still hidden.
    clock.step(16);
    if (which == QLatin1String("setup") && secretFirst) {
        secretArrives();
        // Shows that the order under test was really reached: the code field exists, but its panel
        // cannot be seen yet and so cannot hold the focus in the usual way.
        QVERIFY(!dialog->panel()->isVisible());
    }
    // At most 40 frames of 16, 640 in all, so a panel that does not appear fails the next check
    // instead of hanging the test.
    for (int frame = 0; frame < 40 && !dialog->panel()->isVisible(); ++frame)
        clock.step(16);
    QVERIFY(dialog->panel()->isVisible());
    if (which == QLatin1String("setup") && !secretFirst)
        secretArrives();
    // The same end in all rows, whichever came first.
    QTRY_COMPARE(QApplication::focusWidget(), host.code()->lineEdit());
    host.cancel()->click();
    QVERIFY_OK(awaitTask(std::move(*task)));
}

// What a screen reader gets on the code field: a text field named by its purpose, in both
// languages, and the one focused object (not the field's frame).
void TestTwoFactorDialogs::codeFieldIsANamedTextField_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("expected");
    // The texts are written out instead of looked up with t(), so a missing or wrong entry in
    // either catalogue fails here.
    QTest::newRow("en, set-up") << "en" << "setup" << "Enter the 6-digit code.";
    QTest::newRow("hu, switch-off") << "hu" << "disable" << "Add meg a 6 jegyű kódot.";
}

void TestTwoFactorDialogs::codeFieldIsANamedTextField()
{
    QFETCH(QString, language);
    QFETCH(QString, which);
    QFETCH(QString, expected);
    DialogHost host;
    // Must follow the host, whose constructor sets English, and come before the dialog opens, so
    // that its texts are made in the row's language.
    ScreenHarness::useLanguage(language);
    std::optional<QCoro::Task<std::optional<bool>>> task;
    QVERIFY(host.openReady(which, task));
    QLineEdit *edit = host.code()->lineEdit();
    QTRY_COMPARE(QApplication::focusWidget(), edit);
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(edit);
    QCOMPARE(field->role(), QAccessible::EditableText);
    QCOMPARE(field->text(QAccessible::Name), expected);
    // Goes through the field's frame and all other widgets in the dialog. If one of them also
    // reported the focus, a screen reader could announce it in place of the text field; the class
    // name in the message tells which.
    for (QWidget *w : host.dialog()->findChildren<QWidget *>()) {
        if (w != edit)
            QVERIFY2(!QAccessible::queryAccessibleInterface(w)->state().focused, w->metaObject()->className());
    }
    host.cancel()->click();
    QVERIFY_OK(awaitTask(std::move(*task)));
    // The language outlasts the host, so it is put back after the Hungarian row.
    ScreenHarness::useLanguage(QStringLiteral("en"));
}

// Widgets, focus and the clipboard need a full QApplication, which this macro creates.
QTEST_MAIN(TestTwoFactorDialogs)
#include "tst_two_factor_dialogs.moc"
