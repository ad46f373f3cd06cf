/*
 * Supplies the building blocks of the two-factor dialogs: the padded shell with a title and a
 * replaceable body, the error line, the row with the secret, the code field and the view of the
 * recovery codes. The widgets are created without their texts, which the applyTexts methods fill
 * in and renew when the language changes. Colours that depend on the theme are looked up while
 * painting or through style functions. The recovery view builds on the shell and closes the
 * surrounding overlay itself.
 */
#include "features/profile/presentation/components/two_factor_parts.h"

#include "core/localization/localization_scope.h"
#include "core/theme/fixed_colors.h"
#include "core/theme/fonts.h"
#include "core/theme/theme_scope.h"
#include "core/ui/label.h"
#include "core/ui/card.h"
#include "core/ui/filled_button.h"
#include "core/ui/flow_layout.h"
#include "core/ui/icon_button.h"
#include "core/ui/message_bar_host.h"
#include "core/ui/modal_overlay.h"
#include "core/ui/outlined_button.h"
#include "core/ui/text_field.h"
#include "core/state/task_runner.h"
#include "features/profile/application/recovery_codes_file.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace two_factor {

namespace {

using l10n::t;

// Both keep their colour in both themes.
const QColor kErrorColor = fixed_colors::danger();
const QColor kKeyLabelColor = fixed_colors::textSecondary();

QFont monospace(int pixelSize)
{
    return fonts::font(fonts::jetBrainsMono, pixelSize, 600);
}

// The result of the lookup is used directly, so the widget must sit inside a message bar host.
void showMessage(QWidget *inside, const QString &text)
{
    MessageBarHost::of(inside)->enqueue(text);
}

// Text read character by character: the monospace face, semi-bold, selectable with the mouse.
class MonospaceLabel : public QLabel {
public:
    MonospaceLabel(const QString &text, int pixelSize, QWidget *parent) : QLabel(text, parent)
    {
        // Plain text, so that a code is shown literally and never read as markup.
        setTextFormat(Qt::PlainText);
        setFont(monospace(pixelSize));
        setTextInteractionFlags(Qt::TextSelectableByMouse);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPalette p = palette();
        // Changing a palette normally asks for another repaint, so it is written only when the
        // colour differs; doing it on each paint could keep the label repainting.
        if (p.color(QPalette::WindowText) != appColors().textPrimary) {
            p.setColor(QPalette::WindowText, appColors().textPrimary);
            setPaletteWhilePainting(this, p);
        }
        QLabel::paintEvent(event);
    }
};

// The secret, selectable, wrapping anywhere when the row is too narrow for it: a label breaks
// only at blanks, and a key has none. Copying a selection gives the characters exactly.
class SecretText : public QTextEdit {
public:
    SecretText(const QString &secret, QWidget *parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("SecretKey"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // The copy button beside it is the keyboard's way to the key.
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        // Neither scroll bar may appear, so the widget has to be as tall as its wrapped text; the
        // size methods below see to that.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Without the document's own margin the key lines up with the label beside it, and the
        // measured height is that of the text alone.
        document()->setDocumentMargin(0);
        setFont(monospace(12));
        document()->setDefaultFont(font());
        setPlainText(secret);
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Tells the layout that the height depends on the width, so a narrow row makes the widget
        // taller instead of cutting the key off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // A text edit paints its content in the viewport, so that is the widget to repaint when
        // the theme changes.
        followTheme(viewport());
    }

    bool hasHeightForWidth() const override { return true; }
    // Measures a copy of the document, because setting the width on the live one would lay out the
    // visible text anew in the middle of a size query.
    int heightForWidth(int width) const override
    {
        const std::unique_ptr<QTextDocument> doc(document()->clone());
        doc->setTextWidth(width);
        return qCeil(doc->size().height());
    }
    QSize sizeHint() const override
    {
        // Rounded up and one pixel wider, so that rounding does not force a wrap: an ideal width
        // of 230.4 gives 231 + 1 = 232.
        const int width = qCeil(document()->idealWidth()) + 1;
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        // Four wide characters by one line is the least it accepts; the row can shrink that far
        // because the key may break anywhere.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(QLatin1Char('M')) * 4, metrics.height()};
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPalette p = palette();
        p.setColor(QPalette::Base, Qt::transparent);
        p.setColor(QPalette::Text, appColors().textPrimary);
        p.setColor(QPalette::Highlight, currentTheme().textField.selection);
        p.setColor(QPalette::HighlightedText, appColors().textPrimary);
        // Compared as a whole first, so an unchanged theme sets nothing and asks for no further
        // repaint. Editor and viewport both get the palette.
        if (p != palette()) {
            setPaletteWhilePainting(this, p);
            setPaletteWhilePainting(viewport(), p);
        }
        QTextEdit::paintEvent(event);
    }
};

// Keeps a line edit's text, or its hint while it is empty, centred by the left margin. A centred
// QLineEdit hides its hint while it has the focus, and the code field starts with the focus.
class CentredByMargin : public QObject {
public:
    // Owned by the edit it watches, so the bare pointer stays valid for as long as this object is
    // in use.
    explicit CentredByMargin(QLineEdit *edit) : QObject(edit), _edit(edit)
    {
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this] { centre(); });
    }

    // Example: an edit 300 px wide with an advance of 148 and a letter spacing of 8 shows 140 px
    // of text; (300 - 140) / 2 = 80, less the edit's own 2, gives a margin of 78. Text wider than
    // the edit would give a negative number and gets 0.
    static void centre(QLineEdit *edit)
    {
        const QFontMetricsF metrics(edit->font());
        const QString shown = edit->text().isEmpty() ? edit->placeholderText() : edit->text();
        // Letter spacing follows every character, the last one too.
        const qreal width = metrics.horizontalAdvance(shown) - (shown.isEmpty() ? 0 : edit->font().letterSpacing());
        const int margin = qMax(0, qFloor((edit->width() - width) / 2) - kLineEditMargin);
        if (edit->textMargins().left() != margin)
            edit->setTextMargins(margin, 0, 0, 0);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A new width or font moves the centre without any change of the text, so textChanged
        // alone would miss it.
        if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)
            centre();
        // Only observes: the edit still handles each event itself.
        return false;
    }

private:
    // QLineEdit keeps 2 px between its edge and the text of its own.
    static constexpr int kLineEditMargin = 2;

    void centre() { centre(_edit); }

    QLineEdit *_edit;
};

} // namespace

// Starts from the theme's dialog style; equal minimum and maximum fix the width at 380.
DialogStyle dialogStyle(const AppTheme &theme)
{
    DialogStyle st = theme.dialog;
    st.inset = QMargins(20, 20, 20, 20);
    st.minWidth = 380;
    st.maxWidth = 380;
    return st;
}

// Margins and spacing are zero, so the gaps in these dialogs come from explicit addSpacing calls
// and do not vary with the platform style.
QVBoxLayout *columnOf(QWidget *widget)
{
    auto *column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

// The label starts empty; the caller keeps the pointer and sets the text in its applyTexts.
Label *addInfo(QWidget *body, QVBoxLayout *column)
{
    auto *info = new Label(QString(), LabelStyle::secondary(TextRole::bodySmall), body);
    info->setWordWrap(true);
    column->addWidget(info);
    column->addSpacing(16);
    return info;
}

DialogShell::DialogShell(QWidget *parent) : QWidget(parent)
{
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(24, 24, 24, 24);
    _column->setSpacing(0);
    _title = new Label(QString(), LabelStyle{TextRole::titleLarge}, this);
    _title->setWordWrap(true);
    _column->addWidget(_title);
    _column->addSpacing(20);
}

void DialogShell::setTitle(const QString &title)
{
    _title->setText(title);
}

// Takes over a body created without a parent: adding it to the column makes it a child of the
// shell.
void DialogShell::setBody(QWidget *body)
{
    if (_body) {
        // Hidden at once so the two bodies never show together, but deleted later, since the call
        // may come from a handler of a widget inside the old body.
        _body->hide();
        _body->deleteLater();
    }
    _body = body;
    _column->addWidget(body);
    // Shown now rather than on the next turn of the event loop, so the focus can move into it.
    if (isVisible())
        body->show();
}

InlineError::InlineError(QWidget *parent)
    : Label(QString(), LabelStyle{TextRole::bodyMedium, [](const AppTheme &) { return kErrorColor; }, {}, 13}, parent)
{
    setObjectName(QStringLiteral("InlineError"));
    setWordWrap(true);
}

SecretKeyRow::SecretKeyRow(const QString &secret, QWidget *parent) : QWidget(parent), _secret(secret)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _label = new Label(QString(), LabelStyle{TextRole::bodyMedium, [](const AppTheme &) { return kKeyLabelColor; }, {}, 13},
                       this);
    row->addWidget(_label, 0, Qt::AlignVCenter);
    _text = new SecretText(secret, this);
    row->addWidget(_text, 1, Qt::AlignVCenter);
    _copy = new IconButton(icons::contentCopy, QString(), this, [](const AppTheme &theme) {
        IconButtonStyle st = theme.iconButton;
        st.iconSize = 18;
        st.size = 36;
        return st;
    });
    _copy->setObjectName(QStringLiteral("CopyKeyButton"));
    row->addWidget(_copy, 0, Qt::AlignVCenter);
    connect(_copy, &QAbstractButton::clicked, this, [this] {
        // Copies the stored secret, not the text of the widget, so a selection or the wrapping has
        // no effect on it.
        QGuiApplication::clipboard()->setText(_secret);
        showMessage(this, t("twoFactor.keyCopied"));
    });
}

// The label's wording is also the accessible name of the key, as the text edit has no caption of
// its own.
void SecretKeyRow::applyTexts()
{
    _label->setText(t("twoFactor.manualKey"));
    _text->setAccessibleName(t("twoFactor.manualKey"));
    _copy->setTooltip(t("common.copy"));
}

TextField *codeField(QWidget *parent)
{
    auto *field = new TextField(parent, [](const AppTheme &theme) {
        TextFieldStyle st = theme.textField;
        st.text.font.setPixelSize(fonts::scaled(22));  // at the desktop's text scale, as the theme's
        st.text.font.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        // The hint uses the same enlarged and spaced font, so its bullets stand where the typed
        // characters will.
        st.hint.font = st.text.font;
        return st;
    });
    field->setObjectName(QStringLiteral("CodeField"));
    QLineEdit *edit = field->lineEdit();
    // The limit includes blanks typed at either end, while the dialogs check the length after
    // trimming; a code with a leading blank therefore comes out too short.
    edit->setMaxLength(kCodeLength);
    // Needs no owner here: it becomes a child of the edit and goes with it.
    new CentredByMargin(edit);
    // Digits are asked for, not enforced: the server judges the code.
    edit->setInputMethodHints(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText);
    return field;
}

void applyCodeFieldTexts(TextField *field)
{
    field->setHint(t("auth.passwordBullets").left(kCodeLength));
    // Setting a hint does not emit textChanged, so the margin has to be worked out again here, or
    // the new hint would stand off centre.
    CentredByMargin::centre(field->lineEdit());
    // The field has no caption: what it asks for names it.
    field->lineEdit()->setAccessibleName(t("twoFactor.codeRequired"));
}

// Keeps its own copy of the codes for copying and saving. The body is handed to the shell when
// complete, and the texts are wired up last because applyTexts uses every one of these widgets.
RecoveryCodesView::RecoveryCodesView(const QStringList &codes, QWidget *parent) : DialogShell(parent), _codes(codes)
{
    setObjectName(QStringLiteral("RecoveryCodesView"));
    auto *body = new QWidget;
    QVBoxLayout *column = columnOf(body);
    _info = addInfo(body, column);

    auto *box = new Card(body, [](const AppTheme &theme) {
        return CardStyle{theme.palette.background, 12, {theme.palette.border, 1}};
    });
    box->setObjectName(QStringLiteral("RecoveryCodes"));
    auto *flow = new FlowLayout(box, 16, 10);
    flow->setContentsMargins(16, 16, 16, 16);
    // Each code is a label of its own, so the flow layout breaks lines between codes and not
    // within one.
    for (const QString &code : codes)
        flow->addWidget(new MonospaceLabel(code, 15, box));
    column->addWidget(box);
    column->addSpacing(16);

    _copyAll = new OutlinedButton(QString(), body);
    _copyAll->setObjectName(QStringLiteral("CopyAllButton"));
    _copyAll->setLeadingIcon(icons::contentCopy);
    column->addWidget(_copyAll);
    column->addSpacing(8);
    _saveFile = new OutlinedButton(QString(), body);
    _saveFile->setObjectName(QStringLiteral("SaveCodesButton"));
    _saveFile->setLeadingIcon(icons::fileDownload);
    column->addWidget(_saveFile);
    column->addSpacing(8);
    _done = new FilledButton(QString(), body);
    _done->setObjectName(QStringLiteral("DoneButton"));
    column->addWidget(_done);
    setBody(body);

    connect(_copyAll, &QAbstractButton::clicked, this, [this] {
        // One code per line, without a newline after the last.
        QGuiApplication::clipboard()->setText(_codes.join(QLatin1Char('\n')));
        showMessage(this, t("twoFactor.codesCopied"));
    });
    connect(_saveFile, &QAbstractButton::clicked, this, [this] { launchTask(_saveToFile(), "Saving the recovery codes"); });
    // Reaching this view means the feature is already on, so done closes with true.
    connect(_done, &QAbstractButton::clicked, this, [this] {
        if (auto *overlay = ModalOverlay::of(this))
            overlay->close(true);
    });
    followLocalizations(this, [this] { applyTexts(); });
}

// The control that takes the focus when this view replaces the set-up body.
QWidget *RecoveryCodesView::firstControl() const
{
    return _copyAll;
}

QCoro::Task<> RecoveryCodesView::_saveToFile()
{
    // The dialog can go away while the file is being saved. The guard is taken before the wait and
    // checked after it, before `this` is touched again.
    const WidgetGuard self(this);
    bool saved = false;
    bool failed = false;
    try {
        saved = co_await saveRecoveryCodes(_codes, t("twoFactor.codesFileName"));
    } catch (...) {
        // No panel, a full disk, a folder without write access: never a silent success.
        failed = true;
    }
    if (!self)
        co_return;
    // Three outcomes: an exception shows the error, true confirms the saving, and false without an
    // exception shows nothing.
    if (failed)
        showMessage(this, t("twoFactor.codesSaveError"));
    else if (saved)
        showMessage(this, t("twoFactor.codesSaved"));
}

// Also sets the heading, which the set-up dialog reads right after construction to name its
// overlay.
void RecoveryCodesView::applyTexts()
{
    setTitle(t("twoFactor.recoveryTitle"));
    _info->setText(t("twoFactor.recoveryInfo"));
    _copyAll->setText(t("twoFactor.copyAll"));
    _saveFile->setText(t("twoFactor.saveAsFile"));
    _done->setText(t("twoFactor.done"));
}

} // namespace two_factor
