// Renders the widget kit and the sign-in frame in both themes to PNG files, for review by eye.
// Usage: ui_gallery [--scale N] [--out DIR]   (DIR defaults to ./ui-gallery)

#include "core/theme/theme_scope.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/card.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/divider.h"
#include "core/ui/filled_button.h"
#include "core/ui/icon_button.h"
#include "core/ui/label.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/outlined_button.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "core/ui/top_bar.h"
#include "features/auth/presentation/components/auth_shell.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Both settings are filled in by main() before the first scene is built and are only read after
// that. The scale stays text because it is used twice as text: in the environment variable Qt
// reads and in the file names.
QString g_out;
QString g_scale = QStringLiteral("1");
// Set by save() and never cleared, so one image that can't be written doesn't stop the others but
// still makes main() return 1.
bool g_failed = false;

// Runs the event loop a few times because handling one event can post others: showing a window
// leads to layout requests, and those lead to repaints. It doesn't wait for timers that are due
// later.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Takes the picture of a window in whatever state the caller has left it, after letting pending
// events run. grab() paints the widget and its children, so something shown as a separate
// top-level window would not be in the image.
void save(QWidget *window, const QString &name)
{
    settle();
    const QPixmap shot = window->grab();
    // With the default settings the name "signin-light" gives ui-gallery/signin-light-1x.png. The
    // three values go in through one arg() call, which replaces them in a single pass, so a "%2"
    // inside the directory name is left as it is.
    const QString file = QStringLiteral("%1/%2-%3x.png").arg(g_out, name, g_scale);
    if (shot.isNull() || !shot.save(file)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(file));
        g_failed = true;
    }
    else
        std::printf("%s\n", qPrintable(file));
}

// Shows a scene as a top-level window and hands the same pointer back; the caller has to delete
// it. The size is set before show() so the first layout already uses it. Activation matters
// because a widget only gets keyboard focus while its window is the active one, so callers set
// focus after this returns.
QWidget *showWindow(QWidget *w, QSize size)
{
    w->resize(size);
    w->show();
    QApplication::setActiveWindow(w);
    w->activateWindow();
    settle();
    return w;
}


// The login form inside the sign-in frame, with a message bar.
QWidget *signInScene(bool busy)
{
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *email = new AuthTextField({.label = QStringLiteral("Email"),
                                     .icon = icons::mailOutline,
                                     .hint = QStringLiteral("you@company.com"),
                                     .keyboardType = KeyboardType::emailAddress,
                                     .textInputAction = TextInputAction::next,
                                     .validator = [](const QString &v) -> std::optional<QString> {
                                         // Trimmed first, so a text of spaces counts as empty.
                                         // Nothing else is checked: "abc" passes.
                                         if (v.trimmed().isEmpty())
                                             return QStringLiteral("Enter your email address.");
                                         return std::nullopt;
                                     },
                                     .autofillHints = {QStringLiteral("email")}});
    column->addWidget(email);
    column->addSpacing(20);
    auto *password = new AuthTextField({.label = QStringLiteral("Password"),
                                        .icon = icons::lockOutline,
                                        .hint = QStringLiteral("••••••••"),
                                        .obscure = true,
                                        .textInputAction = TextInputAction::done,
                                        .autofillHints = {QStringLiteral("password")}});
    // Filled in so the picture shows obscured text, while the email above stays empty for the
    // validate() call at the end.
    password->setText(QStringLiteral("hunter22"));
    column->addWidget(password);
    auto *forgot = new TextButton(QStringLiteral("Forgot password?"));
    column->addWidget(forgot, 0, Qt::AlignRight);
    column->addSpacing(8);
    // Pressing does nothing here; the scene only needs the look, and busy picks between its two
    // forms.
    column->addWidget(new LoadingButton(QStringLiteral("Sign in"), [] {}, busy));
    column->addSpacing(24);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    // The colour is given as a function of the theme, not as a fixed value, so the same scene code
    // serves both the light and the dark pass.
    row->addWidget(new Label(QStringLiteral("Don't have an account?"),
                             LabelStyle{TextRole::bodyMedium, [](const AppTheme &t) { return t.palette.textSecondary; }}));
    row->addWidget(new TextButton(QStringLiteral("Create one")));
    row->addStretch(1);
    column->addLayout(row);

    auto *shell = new AuthShell(QStringLiteral("Welcome back"),
                                QStringLiteral("Sign in to manage your MerovaneCRM account."), form);
    email->validate();  // shows the error look on the empty field
    return shell;
}

// Stacks a caption over a field. The layout makes both children of the returned box, so a field
// pointer kept by the caller is good only as long as the page that holds the box.
QWidget *fieldWithCaption(const QString &caption, TextField *field)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(new Label(caption, LabelStyle{TextRole::labelMedium, [](const AppTheme &t) { return t.palette.textSecondary; }}));
    column->addWidget(field);
    return box;
}

// Every control in its states.
QWidget *kitScene(TextField **focusMe)
{
    // focusMe must not be null: it receives the field that is to be shown focused. Focus can't be
    // given here, since the page is not yet in an active window, so the caller does it after
    // showWindow().
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new TopBar(QStringLiteral("Profile"));
    bar->setBackAction(QStringLiteral("Back"), [] {});
    bar->addAction(icons::refresh, QStringLiteral("Refresh"), [] {});
    bar->addAction(icons::logout, QStringLiteral("Sign out"), [] {});
    outer->addWidget(bar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 16, 24, 24);
    body->setSpacing(32);
    // The stretch gives the body all the height the top bar leaves.
    outer->addLayout(body, 1);

    auto *fields = new QVBoxLayout;
    fields->setSpacing(16);
    auto *empty = new TextField;
    empty->setHint(QStringLiteral("Hint text"));
    empty->setLeadingIcon(icons::personOutline);
    fields->addWidget(fieldWithCaption(QStringLiteral("Enabled, empty"), empty));
    auto *focused = new TextField;
    focused->setLeadingIcon(icons::mailOutline);
    focused->setText(QStringLiteral("ada@merovane.test"));
    *focusMe = focused;
    fields->addWidget(fieldWithCaption(QStringLiteral("Focused"), focused));
    auto *error = new TextField;
    error->setLeadingIcon(icons::lockOutline);
    error->setObscured(true);
    error->setText(QStringLiteral("short"));
    error->setTrailingAction(icons::visibility, QStringLiteral("Show password"), [] {});
    // The error is set directly and not worked out from the text; "short" has five characters, so
    // the picture agrees with its message.
    error->setErrorText(QStringLiteral("Password must be at least 8 characters."));
    fields->addWidget(fieldWithCaption(QStringLiteral("Error"), error));
    auto *disabled = new TextField;
    disabled->setLeadingIcon(icons::badge);
    disabled->setText(QStringLiteral("Read only"));
    disabled->setEnabled(false);
    fields->addWidget(fieldWithCaption(QStringLiteral("Disabled"), disabled));
    fields->addStretch(1);
    // This column and the right one both have stretch 1 and share the width evenly where their
    // minimum sizes allow: 1040 less 48 for the margins and 32 for the gap leaves 960, or 480
    // each.
    body->addLayout(fields, 1);

    auto *right = new QVBoxLayout;
    right->setSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(new FilledButton(QStringLiteral("Save")));
    auto *off = new FilledButton(QStringLiteral("Disabled"));
    off->setEnabled(false);
    buttons->addWidget(off);
    auto *outlined = new OutlinedButton(QStringLiteral("Copy all"));
    outlined->setLeadingIcon(icons::contentCopy);
    buttons->addWidget(outlined);
    buttons->addStretch(1);
    right->addLayout(buttons);

    auto *buttons2 = new QHBoxLayout;
    buttons2->setSpacing(12);
    auto *loading = new LoadingButton(QStringLiteral("Sign in"), [] {}, true);
    // Lets the row decide the width, with 140 as the floor, so the busy button can stand beside
    // the others; the stretch at the end of the row takes up the rest.
    loading->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    loading->setMinimumWidth(140);
    buttons2->addWidget(loading);
    buttons2->addWidget(new TextButton(QStringLiteral("Forgot password?")));
    buttons2->addWidget(new IconButton(icons::contentCopy, QStringLiteral("Copy")));
    auto *danger = new IconButton(icons::close, QStringLiteral("Revoke"));
    // fromRgba() reads the value as AARRGGBB, so the leading FF makes the colour fully opaque.
    // Unlike the theme colours, it is the same in both passes.
    danger->setColorOverride(QColor::fromRgba(0xFFE5484D));
    buttons2->addWidget(danger);
    buttons2->addWidget(new IconButton(icons::darkMode, QStringLiteral("Theme")));
    buttons2->addStretch(1);
    right->addLayout(buttons2);

    auto *spinners = new QHBoxLayout;
    spinners->setSpacing(24);
    spinners->addWidget(new CircularProgressIndicator);
    auto *small = new CircularProgressIndicator;
    small->setIndicatorSize(26);
    small->setStrokeWidth(2.4);
    spinners->addWidget(small);
    spinners->addStretch(1);
    right->addLayout(spinners);

    // Starts from a copy of the theme's card style and replaces just the radius and the outline,
    // so the other card settings still follow the theme.
    auto *card = new Card(nullptr, [](const AppTheme &t) {
        CardStyle st = t.card;
        st.radius = 16;
        st.outline = {t.palette.border, 1};
        return st;
    });
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);
    auto *heading = new QHBoxLayout;
    heading->setContentsMargins(20, 18, 16, 12);
    heading->setSpacing(10);
    auto *headingIcon = new IconButton(icons::security, QStringLiteral("Security"));
    // The button serves as a picture in the heading, so it must not be a stop for the Tab key.
    headingIcon->setFocusPolicy(Qt::NoFocus);
    heading->addWidget(headingIcon);
    heading->addWidget(new Label(QStringLiteral("Security"), LabelStyle{TextRole::titleLarge, {}, {}, 17}), 1);
    cardColumn->addLayout(heading);
    cardColumn->addWidget(new Divider);
    for (const QString &row : {QStringLiteral("Change password"), QStringLiteral("Two-factor authentication")}) {
        auto *line = new QVBoxLayout;
        line->setContentsMargins(20, 14, 20, 14);
        line->setSpacing(2);
        line->addWidget(new Label(row, LabelStyle{TextRole::bodyLarge, {}, 600}));
        line->addWidget(new Label(QStringLiteral("Secondary line of the row"),
                                  LabelStyle{TextRole::bodyMedium, [](const AppTheme &t) { return t.palette.textSecondary; }, {}, 13}));
        cardColumn->addLayout(line);
        // True for "Change password" only, which puts the indented divider between the two rows
        // and none after the last. The test looks at the text, so renaming or reordering the rows
        // moves the divider.
        if (row.startsWith(QLatin1Char('C')))
            cardColumn->addWidget(Divider::indented(20));
    }
    right->addWidget(card);
    right->addStretch(1);
    body->addLayout(right, 1);
    return page;
}

QWidget *sheetContent()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 16, 24, 24);
    column->setSpacing(0);
    auto *handle = new Card(content, [](const AppTheme &t) { return CardStyle{t.palette.border, 2}; });
    // A fixed size keeps the column from stretching the card, which is used here as a small bar in
    // the middle of the top edge.
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    column->addWidget(new Label(QStringLiteral("Edit name"), LabelStyle{TextRole::titleLarge}));
    column->addSpacing(20);
    auto *name = new AuthTextField({.label = QStringLiteral("Full name"), .icon = icons::badge});
    name->setText(QStringLiteral("Ada Lovelace"));
    column->addWidget(name);
    column->addSpacing(24);
    column->addWidget(new LoadingButton(QStringLiteral("Save"), [] {}));
    return content;
}

// Writes six images for the theme that is current at the time of the call, so the caller must set
// the theme first. Each block builds its own window and deletes it after saving, so focus,
// messages or an open dialog from one picture can't show up in the next.
void renderTheme(const QString &themeName)
{
    {
        auto *w = showWindow(signInScene(false), QSize(960, 760));
        MessageBarHost::of(w)->showReplacing(QStringLiteral("Invalid email or password."));
        save(w, QStringLiteral("signin-%1").arg(themeName));
        delete w;
    }
    {
        // Keyboard focus on the main button: the focus ring must be visible.
        auto *w = showWindow(signInScene(false), QSize(960, 760));
        // The sign-in scene has one LoadingButton, so the first match is the main button. The Tab
        // reason tells the widget that focus came from the keyboard and not from a click.
        if (auto *button = w->findChild<LoadingButton *>())
            button->setFocus(Qt::TabFocusReason);
        save(w, QStringLiteral("signin-focus-%1").arg(themeName));
        delete w;
    }
    {
        // A short window: the frame scrolls, brand mark included.
        auto *w = showWindow(signInScene(true), QSize(420, 520));
        save(w, QStringLiteral("signin-narrow-busy-%1").arg(themeName));
        delete w;
    }
    {
        TextField *focusMe = nullptr;
        auto *w = showWindow(kitScene(&focusMe), QSize(1040, 640));
        focusMe->lineEdit()->setFocus(Qt::TabFocusReason);
        MessageBarHost::of(w)->enqueue(QStringLiteral("Your name has been updated."));
        save(w, QStringLiteral("kit-%1").arg(themeName));
        delete w;
    }
    {
        TextField *focusMe = nullptr;
        auto *w = showWindow(kitScene(&focusMe), QSize(1040, 640));
        // The task is held and not awaited: nobody is there to answer the dialog, so waiting for
        // its result would never get to the picture.
        auto task = Dialog::confirm(w, QStringLiteral("Sign out other devices?"),
                                    QStringLiteral("Every other device signed in to this account will be signed out."),
                                    QStringLiteral("Cancel"), QStringLiteral("Sign out"));
        save(w, QStringLiteral("dialog-%1").arg(themeName));
        delete w;
    }
    {
        TextField *focusMe = nullptr;
        auto *w = showWindow(kitScene(&focusMe), QSize(1040, 640));
        // Held without waiting, as with the dialog above, so that the picture is taken while the
        // sheet is open.
        auto task = BottomSheet::open<bool>(w, sheetContent());
        save(w, QStringLiteral("sheet-%1").arg(themeName));
        delete w;
    }
}

} // namespace

int main(int argc, char **argv)
{
    g_out = QStringLiteral("ui-gallery");
    // A flag counts only when a value follows it, so a flag in last place is ignored, as are
    // unknown arguments. With "--scale 2 --out shots" argc is 5: i = 1 takes "2", i = 3 takes
    // "shots", and the loop ends at 5.
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--scale") == 0)
            g_scale = QString::fromLatin1(argv[++i]);
        else if (qstrcmp(argv[i], "--out") == 0)
            g_out = QString::fromLocal8Bit(argv[++i]);
    }
    // Has to come before the QApplication is constructed, because Qt reads the variable while
    // starting up and ignores a later change.
    qputenv("QT_SCALE_FACTOR", g_scale.toLatin1());
    QApplication app(argc, argv);
    // Makes missing parent directories too and accepts one that already exists. If it can't be
    // made, the failed writes in save() report it.
    QDir().mkpath(g_out);
    // Switched off before any scene is built, since a picture taken after a few event passes could
    // otherwise catch a transition halfway.
    Animation::setEnabled(false);

    ThemeScope::instance().setTheme(AppTheme::light(), false);
    renderTheme(QStringLiteral("light"));
    // No window is open at this point, because renderTheme() deletes its own, so the second pass
    // builds everything anew under the dark theme.
    ThemeScope::instance().setTheme(AppTheme::dark(), false);
    renderTheme(QStringLiteral("dark"));
    return g_failed ? 1 : 0;
}
