// Measurements taken inside a process that runs the client's own code, for what cannot be seen
// from outside: the sessions section with many rows, the frames after a theme or language
// choice, and the client's HTTP stack against a minimal client. Each mode prints one line of
// key=value pairs (milliseconds, kilobytes) for scripts/bench.
//
//   merovane-bench-probe hold PORT      a server that answers the IP echo and holds every other request
//   merovane-bench-probe store KEY | clear KEY
//                                       writes (the value from standard input) or removes a key of
//                                       the secure store, as the client does
//   merovane-bench-probe list N         the sessions section fed N sessions by a local responder
//   merovane-bench-probe switch RUNS    the profile screen against the development server
//   merovane-bench-probe network N [memory]
//                                       N sequential GETs of "/auth/autologin"; "memory" keeps the
//                                       token in memory instead of the Secret Service
//   merovane-bench-probe open-profile   from a press of home's avatar button to the profile's sessions
//                                       painted, in the program as the executable starts it
//   merovane-bench-probe picture        prints an avatar picture (Base64) for the secure store
//   merovane-bench-probe features       what each piece of the client adds to the resident size when
//                                       first used (the store, the network, the fonts, the theme...)
//   merovane-bench-probe trace [PAGE]   the program's own start, as the executable runs it, to the
//                                       first frame of PAGE (HomeScreen): one line per secure-store
//                                       operation, request and frame, with when it began and ended
//
// "switch" and "network" use the secure store the executable registers (run them in a throw-away
// D-Bus session with a stored token, as scripts/bench does); "list" needs no server.

#include "main_window.h"
#include "native_plugins.h"

#include "core/device/device_info_service.h"
#include "core/network/network_info_service.h"
#include "core/localization/app_localizations.h"
#include "core/localization/locale_controller.h"
#include "core/localization/localization_scope.h"
#include "core/network/api_client.h"
#include "core/network/http_client.h"
#include "core/platform/build_constants.h"
#include "core/theme/fonts.h"
#include "core/platform/plugin_registrant.h"
#include "core/platform/plugins.h"
#include "core/router/app_router.h"
#include "core/state/provider.h"
#include "core/state/task_runner.h"
#include "core/storage/token_storage.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_controller.h"
#include "core/theme/theme_scope.h"
#include "core/theme/system_appearance.h"
#include "core/ui/scroll_area.h"
#include "crm_app.h"
#include "main.h"
#include "routes.h"
#include "features/auth/data/auth_repository.h"
#include "features/profile/application/sessions_controller.h"
#include "features/home/presentation/avatar_button.h"
#include "features/profile/presentation/components/session_list.h"
#include "features/profile/presentation/components/sessions_section.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <qcoro/qcorotask.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <vector>

namespace {

QElapsedTimer clock_;

double now()
{
    return double(clock_.nsecsElapsed()) / 1e6;
}

// Resident size of this process, in kB.
long residentKb()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapKb()
{
    return long(mallinfo2().uordblks / 1024);
}

// A frame: one event delivered from the event loop during which widgets painted (the repaint
// manager's UpdateRequest: paint into the backing store and flush it to the window).
struct Frame {
    double start = 0;
    double end = 0;
    bool marked = false;  // the probe's predicate held when the frame ended
    bool ready = false;   // the probe's other predicate held when the frame began
    QString label;        // what the probe's labeller said at the frame's end
};

// One span of the start's trace: a secure-store operation, a request, a step.
struct Span {
    double start = 0;
    double end = -1;
    QString what;
};

class BenchApplication : public QApplication {
public:
    using QApplication::QApplication;

    std::vector<Frame> frames;
    std::function<bool()> mark;
    std::function<bool()> ready;
    std::function<QString()> label;
    // When set, every request the program makes through Qt's network access is a span here.
    std::vector<Span> *requests = nullptr;

    bool notify(QObject *receiver, QEvent *event) override
    {
        // Qt's network thread delivers its events through here too; the counts below belong to
        // the main thread (a long transfer's events raced them into a depth below zero, after
        // which no frame was ever seen again).
        if (QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        if (event->type() == QEvent::Paint)
            ++_paints;
        if (requests && event->type() == QEvent::ChildAdded && qobject_cast<QNetworkAccessManager *>(receiver))
            watchRequest(static_cast<QChildEvent *>(event)->child());
        const bool outer = _depth == 0;
        const int paintsBefore = _paints;
        const double start = outer ? now() : 0;
        const bool wasReady = outer && ready && ready();
        ++_depth;
        const bool result = QApplication::notify(receiver, event);
        --_depth;
        if (outer && _paints != paintsBefore)
            frames.push_back({start, now(), mark && mark(), wasReady, label ? label() : QString()});
        return result;
    }

private:
    // The child is still being constructed when it is added: look at it once the loop turns.
    void watchRequest(QObject *child)
    {
        const size_t index = requests->size();
        requests->push_back({now(), -1, QStringLiteral("request")});
        QPointer<QObject> guard(child);
        QTimer::singleShot(0, this, [this, guard, index] {
            auto *reply = qobject_cast<QNetworkReply *>(guard.data());
            if (!reply) {
                requests->at(index).what.clear();  // another child of the manager
                return;
            }
            requests->at(index).what = QStringLiteral("request ") + reply->url().path();
            if (reply->isFinished()) {
                requests->at(index).end = now();
                return;
            }
            QObject::connect(reply, &QNetworkReply::finished, this, [this, index] { requests->at(index).end = now(); });
        });
    }

    int _depth = 0;
    int _paints = 0;
};

BenchApplication *bench()
{
    return static_cast<BenchApplication *>(QCoreApplication::instance());
}

bool waitUntil(const std::function<bool()> &condition, int timeoutMs = 15000)
{
    QTimer tick;  // wakes the loop, so the condition is looked at often
    tick.start(2);
    const double deadline = now() + timeoutMs;
    while (!condition()) {
        if (now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "merovane-bench-probe: %s\n", what);
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void finish()
{
    std::fflush(stdout);
    // Skips the teardown of the window and the registry: nothing of it is measured.
    std::_Exit(0);
}

class MemoryStore : public SecureStore {
public:
    QHash<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto it = values.constFind(key);
        if (it == values.cend())
            co_return std::nullopt;
        co_return *it;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(QString key) override
    {
        values.remove(key);
        co_return;
    }
};

DevicePayload collectDevice()
{
    auto service = std::make_shared<DeviceInfoService>(plugins::secureStore());
    return QCoro::waitFor(service->collect());
}

ProviderContainer *makeContainer(QObject *parent)
{
    auto *container = new ProviderContainer(parent);
    container->overrideWithValue(deviceInfoProvider, std::make_shared<DevicePayload>(collectDevice()));
    container->overrideWithValue(ipAddressProvider, std::make_shared<QString>(QStringLiteral("127.0.0.1")));
    return container;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// --- list ------------------------------------------------------------------------------------

QByteArray sessionsBody(int count)
{
    static const char *const platforms[] = {"linux", "web", "android", "ios", "macos", "windows"};
    const QDateTime t = QDateTime::currentDateTimeUtc();
    QByteArray body = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            body += ',';
        body += QString::fromLatin1(R"j({"id":"s%1","device":"Device %1 (Firefox 128 on %2)","platform":"%2",)j"
                                    R"j("ip_address":"10.%3.%4.%5","last_seen":"%6","current":%7})j")
                    .arg(i)
                    .arg(QLatin1String(platforms[i % 6]))
                    .arg(i / 65536 % 256)
                    .arg(i / 256 % 256)
                    .arg(i % 256)
                    .arg(t.addSecs(-60LL * i * 7).toString(Qt::ISODate))
                    .arg(i == 0 ? QStringLiteral("true") : QStringLiteral("false"))
                    .toUtf8();
    }
    body += ']';
    return body;
}

// Answers every request on the connection with `body`, keeping the connection open.
class Responder : public QTcpServer {
public:
    explicit Responder(QByteArray body) : _body(std::move(body))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    buffer->append(socket->readAll());
                    qsizetype end;
                    while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                        buffer->remove(0, end + 4);
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(_body.size()) + "\r\n\r\n" + _body);
                    }
                });
            }
        });
    }

private:
    QByteArray _body;
};

int runList(int count)
{
    Responder responder(sessionsBody(count));
    if (!responder.listen(QHostAddress::LocalHost, 0))
        fail("cannot listen on the loopback");

    auto store = std::make_shared<MemoryStore>();
    store->values.insert(QStringLiteral("access_token"), QStringLiteral("bench-token"));
    plugins::registerSecureStore(store);
    auto *container = makeContainer(qApp);
    auto storage = std::make_shared<TokenStorage>(store);
    container->overrideWithValue(tokenStorageProvider, storage);
    container->overrideWithValue(
        apiClientProvider,
        createApiClient(storage, container->read(deviceInfoProvider),
                        QStringLiteral("http://127.0.0.1:%1").arg(responder.serverPort()), std::chrono::seconds(15),
                        std::chrono::seconds(15)));

    ThemeScope::instance().setTheme(AppTheme::light(), false);
    LocalizationScope::instance().setCatalogue(QCoro::waitFor(AppLocalizations::loadFor(QLocale(QStringLiteral("en")))));

    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new ScrollArea;
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->addStretch();
    scroll->setContent(content);
    outer->addWidget(scroll);
    window.resize(1080, 760);
    window.show();
    if (!waitUntil([&] { return window.windowHandle()->isExposed() && !bench()->frames.empty(); }))
        fail("the window was never shown");
    waitUntil([] { return false; }, 200);  // let the first frames settle

    const long rss0 = residentKb();
    const long heap0 = heapKb();
    bench()->frames.clear();
    const double t0 = now();
    double tData = -1;
    // Created before the section, so this slot runs before the section's rebuild.
    auto controller = container->readShared(sessionsControllerProvider);
    QObject::connect(controller.get(), &SessionsController::changed, controller.get(), [&] {
        if (tData < 0 && controller->state().valueOrNull())
            tData = now();
    });
    auto *section = new SessionsSection(*container);
    column->insertWidget(0, section);
    // The first frame that ends after the list arrived: it painted the rows (the arrival may
    // itself have come inside a frame's event).
    const auto firstFrame = [&] {
        return std::find_if(bench()->frames.begin(), bench()->frames.end(),
                            [&](const Frame &f) { return f.end >= tData; });
    };
    const auto painted = [&] {
        return tData >= 0 && section->list()->isVisible() && firstFrame() != bench()->frames.end();
    };
    if (!waitUntil(painted, 60000))
        fail("the sessions were never painted");
    const double tFrame = firstFrame()->end;
    const long rss1 = residentKb();
    const long heap1 = heapKb();
    if (section->list()->rows().size() != count)
        fail("the section shows another number of rows");

    std::printf("sessions=%d load_ms=%.2f build_paint_ms=%.2f total_ms=%.2f rss_kb=%ld heap_kb=%ld\n", count,
                tData - t0, tFrame - tData, tFrame - t0, rss1 - rss0, heap1 - heap0);
    finish();
}

// --- the whole client ------------------------------------------------------------------------

struct Client {
    MainWindow *window = nullptr;
    ProviderContainer *container = nullptr;
    CrmApp *app = nullptr;
};

Client startClient()
{
    Client c;
    c.window = new MainWindow;
    QCoro::waitFor(AppLocalizations::loadSupportedLanguages());
    c.container = makeContainer(c.window);
    provideAppRouter(*c.container);
    c.app = new CrmApp(*c.container, c.window);
    c.window->setCentralWidget(c.app);
    c.container->setParent(nullptr);
    c.container->setParent(c.window);
    c.window->showRestored();
    return c;
}

int runSwitch(int runs)
{
    Client c = startClient();
    if (!waitUntil([&] { return c.app->router().location() == QLatin1String("/"); }))
        fail("the client did not reach home (is the development server up and a token stored?)");
    c.app->router().push(QStringLiteral("/profile"));
    auto sessions = c.container->readShared(sessionsControllerProvider);
    if (!waitUntil([&] { return sessions->state().valueOrNull() && !sessions->state().isLoading(); }))
        fail("the sessions never came");
    waitUntil([] { return false; }, 500);

    auto themes = c.container->readShared(themeModeControllerProvider);
    auto locales = c.container->readShared(localeControllerProvider);
    std::vector<double> themeFirst, themeWorst, themeFrames, localeFirst, localeWorst;

    for (int i = 0; i < runs; ++i) {
        // The theme: light and dark by turns.
        const QColor before = appColors().background;
        bench()->mark = [before] { return appColors().background != before; };
        bench()->frames.clear();
        const double t0 = now();
        launchTask(themes->setMode(i % 2 ? ThemeMode::light : ThemeMode::dark), "bench theme");
        const auto firstMarked = [] {
            return std::find_if(bench()->frames.begin(), bench()->frames.end(), [](const Frame &f) { return f.marked; });
        };
        if (!waitUntil([&] { return firstMarked() != bench()->frames.end(); }, 5000))
            fail("no frame showed the new theme");
        themeFirst.push_back(firstMarked()->end - t0);
        waitUntil([] { return !ThemeScope::instance().transitioning(); }, 5000);
        waitUntil([] { return false; }, 100);
        double worst = 0;
        int during = 0;
        for (const Frame &f : bench()->frames)
            if (f.start >= t0 && f.start <= t0 + ThemeScope::kTransitionMs + 20) {
                worst = std::max(worst, f.end - f.start);
                ++during;
            }
        themeWorst.push_back(worst);
        themeFrames.push_back(during);

        // The language: Hungarian and English by turns.
        const QString title = l10n::t("sessions.title");
        bench()->mark = [title] { return l10n::t("sessions.title") != title; };
        bench()->frames.clear();
        const double t1 = now();
        launchTask(locales->setLocale(QLocale(i % 2 ? QStringLiteral("en") : QStringLiteral("hu"))), "bench locale");
        if (!waitUntil([&] { return firstMarked() != bench()->frames.end(); }, 5000))
            fail("no frame showed the new language");
        localeFirst.push_back(firstMarked()->end - t1);
        localeWorst.push_back(firstMarked()->end - firstMarked()->start);
        bench()->mark = nullptr;
        waitUntil([] { return false; }, 300);
    }
    std::printf("theme_first_ms=%.2f theme_worst_frame_ms=%.2f theme_frames=%.0f locale_first_ms=%.2f "
                "locale_frame_ms=%.2f\n",
                median(themeFirst), median(themeWorst), median(themeFrames), median(localeFirst),
                median(localeWorst));
    finish();
}

QCoro::Task<double> getMany(std::shared_ptr<HttpClient> client, int count)
{
    const QString path = QStringLiteral("/auth/autologin");
    const QVariantMap extra;
    co_await client->get(path, extra);  // opens the connection
    const double t0 = now();
    for (int i = 0; i < count; ++i)
        co_await client->get(path, extra);
    co_return now() - t0;
}

int runNetwork(int count, bool memory)
{
    if (memory) {
        // The token the Secret Service holds, read once into memory.
        auto store = std::make_shared<MemoryStore>();
        const auto token = QCoro::waitFor(plugins::secureStore()->read(QStringLiteral("access_token")));
        if (!token)
            fail("no token stored");
        store->values.insert(QStringLiteral("access_token"), *token);
        plugins::registerSecureStore(store);
    }
    auto *container = makeContainer(qApp);
    const double ms = QCoro::waitFor(getMany(container->readShared(apiClientProvider), count));
    std::printf("requests=%d total_ms=%.2f per_request_ms=%.3f\n", count, ms, ms / count);
    finish();
}

// A development server that is reached but never answers a session check: the IP echo is
// answered at once, every other request is held open. The client stays on its splash screen.
int runHold(int port)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(port)))
        fail("cannot listen on the port");
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            auto buffer = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
                buffer->append(socket->readAll());
                qsizetype end;
                while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
                    const QByteArray head = buffer->left(end);
                    buffer->remove(0, end + 4);
                    QByteArray body;
                    if (head.startsWith("GET /ip/json"))
                        body = R"({"ip":"127.0.0.1"})";
                    else if (head.startsWith("GET /ip/text"))
                        body = "127.0.0.1";
                    else
                        continue;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                                  + body);
                }
            });
        }
    });
    return QCoreApplication::exec();
}


// --- trace ---------------------------------------------------------------------------------------

// The registered secure store with each operation timed.
class TracingStore : public SecureStore {
public:
    TracingStore(std::shared_ptr<SecureStore> inner, std::vector<Span> &spans)
        : _inner(std::move(inner)), _spans(spans)
    {
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const size_t i = begin(QStringLiteral("store read ") + key);
        std::optional<QString> value;
        try {
            value = co_await _inner->read(key);
        } catch (...) {
            _spans[i].end = now();
            throw;
        }
        _spans[i].end = now();
        co_return value;
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        const size_t i = begin(QStringLiteral("store write ") + key);
        try {
            co_await _inner->write(key, value);
        } catch (...) {
            _spans[i].end = now();
            throw;
        }
        _spans[i].end = now();
    }
    QCoro::Task<> remove(QString key) override
    {
        const size_t i = begin(QStringLiteral("store remove ") + key);
        try {
            co_await _inner->remove(key);
        } catch (...) {
            _spans[i].end = now();
            throw;
        }
        _spans[i].end = now();
    }

private:
    size_t begin(QString what)
    {
        _spans.push_back({now(), -1, std::move(what)});
        return _spans.size() - 1;
    }

    std::shared_ptr<SecureStore> _inner;
    std::vector<Span> &_spans;
};

// The executable's start (host/main.cpp): the window shows once the desktop's appearance is
// known, the start-up runs after its first frame. The native plug-ins are registered already.
struct Launch {
    MainWindow *window = nullptr;
    double shown = -1;
    double started = -1;
};

Launch *launchLikeTheExecutable()
{
    auto *launch = new Launch;
    launch->window = new MainWindow;
    MainWindow *window = launch->window;
    const auto show = [launch] {
        launch->shown = now();
        launch->window->showRestored();
    };
    if (SystemAppearance::instance().isSettled())
        show();
    else
        QObject::connect(&SystemAppearance::instance(), &SystemAppearance::settled, window, show,
                         Qt::SingleShotConnection);
    QObject::connect(window, &MainWindow::firstFrameShown, window, [launch] {
        launch->started = now();
        launchTask(merovane::startUp(launch->window), "Start-up");
    }, Qt::SingleShotConnection);
    return launch;
}

// The page on top of the client's stack in `window`, by object name.
QString pageOf(MainWindow *window)
{
    auto *root = qobject_cast<CrmApp *>(window->centralWidget());
    QWidget *top = root ? root->currentPage() : nullptr;
    return top ? top->objectName() : window->centralWidget() ? QStringLiteral("(root, no page)")
                                                              : QStringLiteral("(window)");
}

bool painted(const QString &page)
{
    return std::any_of(bench()->frames.begin(), bench()->frames.end(), [&](const Frame &f) { return f.label == page; });
}

// The start with the secure store and the network watched.
int runTrace(const QString &page)
{
    std::vector<Span> spans;
    std::vector<Span> requests;
    bench()->requests = &requests;
    const double tMain = now();
    registerNativePlugins();
    plugins::installSharedPlugins();
    plugins::registerSecureStore(std::make_shared<TracingStore>(plugins::secureStore(), spans));
    Launch *launch = launchLikeTheExecutable();
    bench()->label = [launch] { return pageOf(launch->window); };

    if (!waitUntil([&] { return painted(page); }, 30000))
        fail("the page was never painted");
    waitUntil([] { return false; }, 500);  // what follows the page (the avatar, a cache write)

    std::vector<Span> all = spans;
    for (const Span &r : requests)
        if (!r.what.isEmpty())
            all.push_back(r);
    all.push_back({tMain, tMain, QStringLiteral("main")});
    all.push_back({launch->shown, launch->shown, QStringLiteral("window shown (appearance settled)")});
    all.push_back({launch->started, launch->started, QStringLiteral("start-up begins (after the first frame)")});
    QString last;
    for (const Frame &f : bench()->frames) {
        if (f.label == last)
            continue;
        last = f.label;
        all.push_back({f.start, f.end, QStringLiteral("first frame of ") + f.label});
    }
    std::stable_sort(all.begin(), all.end(), [](const Span &a, const Span &b) { return a.start < b.start; });
    for (const Span &s : all) {
        if (s.end > s.start)
            std::printf("%9.2f %9.2f %8.2f  %s\n", s.start, s.end, s.end - s.start, qPrintable(s.what));
        else
            std::printf("%9.2f %9s %8s  %s\n", s.start, "", "", qPrintable(s.what));
    }
    finish();
}

// From a press of the home screen's avatar button to the end of the first frame that painted the
// profile's sessions. The client starts as the executable starts it, with a stored session.
int runOpenProfile()
{
    Launch *launch = launchLikeTheExecutable();
    bench()->label = [launch] { return pageOf(launch->window); };
    if (!waitUntil([] { return painted(QStringLiteral("HomeScreen")); }, 30000))
        fail("the client did not reach home (is the development server up and a session stored?)");
    waitUntil([] { return false; }, 500);  // the avatar, the cached user's write
    auto *button = launch->window->findChild<AvatarButton *>();
    if (!button)
        fail("no avatar button on home");

    QPointer<SessionList> list;
    bench()->ready = [&list, launch] {
        if (!list) {
            auto *root = qobject_cast<CrmApp *>(launch->window->centralWidget());
            QWidget *page = root ? root->currentPage() : nullptr;
            if (!page || page->objectName() != QLatin1String("ProfileScreen"))
                return false;
            list = page->findChild<SessionList *>();
            if (!list)
                return false;
        }
        return list->isVisible() && !list->rows().isEmpty();
    };
    bench()->frames.clear();
    const double t0 = now();
    button->click();
    const auto first = [] {
        return std::find_if(bench()->frames.begin(), bench()->frames.end(), [](const Frame &f) { return f.ready; });
    };
    if (!waitUntil([&] { return first() != bench()->frames.end(); }, 30000)) {
        std::fprintf(stderr, "merovane-bench-probe: on %s; %s\n", qPrintable(pageOf(launch->window)),
                     !list ? "no session list" : list->isVisible() ? "the list shows no rows" : "the list is hidden");
        fail("the profile's sessions were never painted");
    }
    std::printf("sessions=%lld total_ms=%.2f\n", static_cast<long long>(list->rows().size()), first()->end - t0);
    finish();
}

// A picture as the avatar picker leaves it (400 x 400, JPEG, quality 70), in standard Base64: a
// flat disc in the primary colour, so the poller's points on home see the primary colour, on a
// textured ground that JPEG cannot squeeze to nothing.
int runPicture()
{
    QImage image(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y) % 256, (x + y * 5) % 256));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x4F, 0x5B, 0xD5));
    painter.drawEllipse(QRect(40, 40, 320, 320));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    std::printf("%s\n", bytes.toBase64().constData());
    finish();
}

// Resident kB of the mappings of one file (a library), from /proc/self/smaps.
long mappedKb(const char *needle)
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inside = false;
    long kb = 0;
    while (std::getline(smaps, line)) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 16)
            inside = line.find(needle) != std::string::npos;
        else if (inside && line.rfind("Rss:", 0) == 0)
            kb += std::atol(line.c_str() + 4);
    }
    return kb;
}

// What each piece of the client adds to the resident size when it is first used, in the order a
// start with a stored session uses them: the whole process, the heap, the App library's pages.
int runFeatures()
{
    struct Step {
        const char *name;
        std::function<void()> run;
    };
    std::shared_ptr<const AppLocalizations> catalogue;
    std::shared_ptr<HttpClient> client;
    std::vector<AppTheme> themes;
    const std::vector<Step> steps = {
        {"secure store, first read", [] {
             registerNativePlugins();
             QCoro::waitFor(plugins::secureStore()->read(QStringLiteral("device_id")));
         }},
        {"secure store, five more reads", [] {
             for (const char *key : {"theme_mode", "locale_code", "access_token", "auth_user", "avatar_image"})
                 QCoro::waitFor(plugins::secureStore()->read(QString::fromLatin1(key)));
         }},
        {"network, first request", [&] {
             client = std::make_shared<HttpClient>(HttpClientConfig{});
             try {
                 QCoro::waitFor(client->get(build_constants::ipEchoTextUrl()));
             } catch (...) {
             }
         }},
        {"font database (fontconfig)", [] { (void)QFontDatabase::families(); }},
        {"fonts: Plus Jakarta Sans", [] { (void)fonts::font(fonts::plusJakartaSans, 14, 400); }},
        {"fonts: Sora", [] { (void)fonts::font(fonts::sora, 14, 700); }},
        {"fonts: Material Icons", [] { (void)fonts::font(fonts::materialIcons, 24, 400); }},
        {"fonts: JetBrains Mono", [] { (void)fonts::font(fonts::jetBrainsMono, 14, 600); }},
        {"colour scheme and theme, light", [&] { themes.push_back(AppTheme::light()); }},
        {"colour scheme and theme, dark", [&] { themes.push_back(AppTheme::dark()); }},
        {"catalogue, language list and English", [&] {
             QCoro::waitFor(AppLocalizations::loadSupportedLanguages());
             catalogue = QCoro::waitFor(AppLocalizations::loadFor(QLocale(QStringLiteral("en"))));
         }},
        {"catalogue, Hungarian", [&] {
             catalogue = QCoro::waitFor(AppLocalizations::loadFor(QLocale(QStringLiteral("hu"))));
         }},
        {"text drawn in each family", [] {
             QImage image(400, 100, QImage::Format_ARGB32_Premultiplied);
             QPainter p(&image);
             for (const QString *family : {&fonts::plusJakartaSans, &fonts::sora, &fonts::materialIcons}) {
                 p.setFont(fonts::font(*family, 20, 600));
                 p.drawText(QPointF(4, 40), QStringLiteral("Welcome, Demo Felhasználó! 0123456789"));
             }
         }},
    };
    std::printf("%-40s %10s %10s %10s\n", "step", "rss_kb", "heap_kb", "app_kb");
    long rss = residentKb(), heap = heapKb(), app = mappedKb("libApp.so");
    std::printf("%-40s %10ld %10ld %10ld\n", "(start: QApplication)", rss, heap, app);
    for (const Step &step : steps) {
        step.run();
        const long r = residentKb(), h = heapKb(), a = mappedKb("libApp.so");
        std::printf("%-40s %+10ld %+10ld %+10ld\n", step.name, r - rss, h - heap, a - app);
        rss = r;
        heap = h;
        app = a;
    }
    finish();
}

} // namespace

int main(int argc, char *argv[])
{
    clock_.start();
    BenchApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MerovaneCRM"));
    QApplication::setOrganizationName(QStringLiteral("Merovane"));
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const int n = argc > 2 ? std::atoi(argv[2]) : 0;
    if (mode == QLatin1String("hold") && n > 0)
        return runHold(n);
    if (mode == QLatin1String("picture"))
        return runPicture();
    if (mode == QLatin1String("features"))
        return runFeatures();
    if (mode == QLatin1String("trace"))
        return runTrace(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("HomeScreen"));
    registerNativePlugins();
    plugins::installSharedPlugins();
    if (mode == QLatin1String("store") && argc == 3) {
        // The value comes on standard input, so it never shows in a process list.
        QTextStream in(stdin);
        const QString value = in.readLine();
        QCoro::waitFor(plugins::secureStore()->write(QString::fromLocal8Bit(argv[2]), value));
        finish();
    }
    if (mode == QLatin1String("clear") && argc == 3) {
        QCoro::waitFor(plugins::secureStore()->remove(QString::fromLocal8Bit(argv[2])));
        finish();
    }
    if (mode == QLatin1String("open-profile"))
        return runOpenProfile();
    if (mode == QLatin1String("list") && n > 0)
        return runList(n);
    if (mode == QLatin1String("switch") && n > 0)
        return runSwitch(n);
    if (mode == QLatin1String("network") && n > 0)
        return runNetwork(n, argc > 3 && QLatin1String(argv[3]) == QLatin1String("memory"));
    std::fprintf(stderr, "usage: merovane-bench-probe hold PORT | store KEY | clear KEY | list N | switch RUNS | network N [memory] | trace [PAGE] | open-profile | picture | features\n");
    return 2;
}
