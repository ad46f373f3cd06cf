/*
 * Builds the modal sheets for changing the account's name, e-mail address and password. Each sheet
 * puts its fields and submit button into the column of a shared base, which sets that column in a
 * frame with a drag handle, a title and an error banner. Pressing the button, or submitting from
 * the last field, launches a task that checks the form, calls the profile controller and either
 * closes the overlay with true or shows a message in the banner. The constructors add the fields
 * first, then the button, and only then follow the localizations, because the text callback
 * reaches into those widgets.
 */
#include "features/profile/presentation/components/profile_sheets.h"

#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/theme/theme_scope.h"
#include "core/ui/account_fields.h"
#include "core/ui/bottom_sheet.h"
#include "core/ui/form.h"
#include "core/ui/icon_view.h"
#include "core/ui/label.h"
#include "core/ui/submit_frame.h"
#include "core/ui/validators.h"
#include "core/ui/auth_text_field.h"
#include "core/ui/loading_button.h"
#include "features/profile/application/profile_controller.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using l10n::t;

// The error box keeps its colour in both themes.
const QColor kErrorColor = fixed_colors::danger();

// Works on its own copy of the colour, so the shared kErrorColor stays as it is for the glyph and
// the message; `alpha` runs from 0 to 1.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(alpha);
    return color;
}

// The grip at the top of a sheet: 40 x 4 in `border`, fully rounded.
class DragHandle : public QWidget {
public:
    explicit DragHandle(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(40, 4);
        followTheme(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(appColors().border);
        p.drawRoundedRect(QRectF(rect()), 2, 2);
    }
};

// A failure inside a sheet: the message beside an error icon, on a light tint of the error colour.
class ErrorBanner : public QWidget {
public:
    explicit ErrorBanner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ErrorBanner"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(10);
        auto *glyph = new IconView(icons::errorOutline, 20, this, [](const AppTheme &) { return kErrorColor; });
        row->addWidget(glyph, 0, Qt::AlignTop);
        _message = new Label(QString(), LabelStyle{TextRole::bodyMedium, [](const AppTheme &) { return kErrorColor; }},
                             this);
        _message->setObjectName(QStringLiteral("ErrorBannerMessage"));
        _message->setWordWrap(true);
        _message->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        row->addWidget(_message, 1);
        setAccessibleName(QString());
    }

    // Mirrors the message into the accessible name, so assistive technology reads the same text
    // that is painted; both have to change together.
    void setMessage(const QString &message)
    {
        _message->setText(message);
        setAccessibleName(message);
    }
    QString message() const { return _message->text(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The 1-wide pen is centred on the path, so the half-unit inset keeps the whole outline
        // inside the widget: at a width of 100 the path runs from 0.5 to 99.5 and the stroke
        // covers 0 to 100.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, withAlpha(kErrorColor, 0.08));
        // No brush is set on the painter, so drawPath() only strokes here and the tint is not laid
        // on a second time.
        p.setPen(QPen(withAlpha(kErrorColor, 0.40), 1));
        p.drawPath(path);
    }

private:
    Label *_message;
};

// The column every sheet is laid out in: drag handle, title, the error banner while there is an
// error, then the form. Desktop windows have no on-screen keyboard to leave room for.
class SheetFrame : public QWidget {
public:
    SheetFrame(QWidget *child, QWidget *parent) : QWidget(parent)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 16, 24, 24);
        column->setSpacing(0);
        column->addWidget(new DragHandle(this), 0, Qt::AlignHCenter);
        column->addSpacing(20);
        _title = new Label(QString(), LabelStyle{TextRole::titleLarge}, this);
        _title->setWordWrap(true);
        column->addWidget(_title);
        column->addSpacing(20);
        // The gap of 16 under the banner belongs to this box, so hiding the box takes away the gap
        // as well and the form moves up to the title's own spacing.
        _bannerBox = new QWidget(this);
        auto *bannerColumn = new QVBoxLayout(_bannerBox);
        bannerColumn->setContentsMargins(0, 0, 0, 16);
        _banner = new ErrorBanner(_bannerBox);
        bannerColumn->addWidget(_banner);
        _bannerBox->hide();
        column->addWidget(_bannerBox);
        column->addWidget(child);
    }

    void setTitle(const QString &title) { _title->setText(title); }
    void setError(const std::optional<QString> &error)
    {
        // The banner's visibility follows whether there is a value, not whether the text is empty:
        // an empty string would still show the box, while nullopt both clears the text and hides
        // it.
        _banner->setMessage(error.value_or(QString()));
        _bannerBox->setVisible(error.has_value());
    }

private:
    Label *_title;
    QWidget *_bannerBox;
    ErrorBanner *_banner;
};

// What the three sheets share: the frame, the form, the busy flag, the error text, and the way
// a submission runs (validate, busy, call, close with true or show the failure).
class EditSheet : public QWidget {
protected:
    // `container` is kept by reference and read again at each submission, so it has to outlive the
    // sheet.
    EditSheet(ProviderContainer &container, const QString &objectName) : _container(container)
    {
        setObjectName(objectName);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        _body = new QWidget;
        _column = new QVBoxLayout(_body);
        _column->setContentsMargins(0, 0, 0, 0);
        _column->setSpacing(0);
        _frame = new SheetFrame(_body, this);
        layout->addWidget(_frame);
    }

    // `field` is made in body().
    AuthTextField *addField(AuthTextField *field, const QString &name)
    {
        field->setObjectName(name);
        _column->addWidget(field);
        // Tested before the field joins the form, as the form is empty only for the first one. The
        // order of the addField() calls thus decides which field gets the focus as well as the
        // order on screen.
        if (_form.fields().isEmpty())
            ModalOverlay::focusWhenShown(field);  // the first field
        _form.add(field);
        return field;
    }

    // Call it after the last field, since it appends to the same column, and before any submission
    // can run, since the busy callback in submitWith() uses _button. The label starts empty;
    // applyTexts() fills it.
    void addButton(std::function<void()> onPressed)
    {
        _column->addSpacing(24);
        _button = new LoadingButton(QString(), std::move(onPressed), false, _body);
        _button->setObjectName(QStringLiteral("SubmitButton"));
        _column->addWidget(_button);
    }

    void setTitle(const QString &title)
    {
        _frame->setTitle(title);
        ModalOverlay::setTitle(this, title);
    }

    void setError(const std::optional<QString> &error) { _frame->setError(error); }

    // The scheme of every sheet; `call` reads the fields when the request starts.
    template <typename Call>
    QCoro::Task<> submitWith(std::function<bool()> check, Call call, const char *fallbackKey)
    {
        SubmitFrame frame;
        frame.owner = this;
        // Gives false both when the sheet has no overlay and when its overlay is closed already,
        // for example dismissed while the request was running.
        frame.isShown = [this] {
            const ModalOverlay *overlay = ModalOverlay::of(this);
            return overlay && !overlay->isClosed();
        };
        // The form's own validators come first; the extra check runs only once they pass, so it
        // may rely on fields that are valid by themselves. An empty `check`, passed as {}, counts
        // as passed.
        frame.validate = [this, check = std::move(check)] { return _form.validate() && (!check || check()); };
        frame.onStart = [this] { setError(std::nullopt); };
        frame.setBusy = [this](bool busy) { _button->setLoading(busy); };
        frame.showError = [this](const QString &message) { setError(message); };
        // Translated when it is asked for, so it is in the language of that moment. Only the
        // pointer is captured, so the key has to outlive the task; the callers pass string
        // literals.
        frame.fallback = [fallbackKey] { return t(fallbackKey); };
        auto onSuccess = [this] { ModalOverlay::of(this)->close(true); };
        return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
    }

    // The submit functions keep the returned shared pointer in their call lambda, so the
    // controller stays alive for as long as that lambda does, even if the container lets go of it.
    std::shared_ptr<ProfileController> controller() { return _container.readShared(profileControllerProvider); }

    QVBoxLayout *column() const { return _column; }
    QWidget *body() const { return _body; }
    LoadingButton *button() const { return _button; }

private:
    ProviderContainer &_container;
    Form _form;
    SheetFrame *_frame = nullptr;
    QWidget *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    LoadingButton *_button = nullptr;
};

class EditNameSheet : public EditSheet {
public:
    EditNameSheet(ProviderContainer &container, const QString &fullName)
        : EditSheet(container, QStringLiteral("EditNameSheet"))
    {
        // One lambda serves both the field's submit and the button. It launches the task because
        // these callbacks are plain functions and cannot await it.
        auto submit = [this] { launchTask(_submit(), "Saving the name"); };
        _name = addField(account_fields::name({.icon = icons::badge, .onSubmit = submit}, body()),
                         QStringLiteral("NameField"));
        _name->setText(fullName);
        addButton(submit);
        followLocalizations(this, [this] { applyTexts(); });
    }

private:
    void applyTexts()
    {
        setTitle(t("sheets.editNameTitle"));
        _name->setTexts(t("auth.fullName"), QString());
        button()->setText(t("common.save"));
    }

    QCoro::Task<> _submit()
    {
        return submitWith({}, [this, profile = controller()] { return profile->changeName(trimWhitespace(_name->text())); },
                          "sheets.nameSaveError");
    }

    AuthTextField *_name = nullptr;
};

// Asks for the new address and the current password. The address in force is kept in _current only
// to refuse a request that would change nothing; it is not filled into the field.
class ChangeEmailSheet : public EditSheet {
public:
    ChangeEmailSheet(ProviderContainer &container, const QString &email)
        : EditSheet(container, QStringLiteral("ChangeEmailSheet")), _current(email)
    {
        _info = new Label(QString(), LabelStyle::secondary(TextRole::bodySmall), body());
        _info->setWordWrap(true);
        column()->addWidget(_info);
        column()->addSpacing(16);

        auto submit = [this] { launchTask(_submit(), "Requesting an e-mail change"); };
        _newEmail = addField(account_fields::email({.icon = icons::alternateEmail}, body()),
                             QStringLiteral("NewEmailField"));
        column()->addSpacing(16);
        _password = addField(account_fields::password({.onSubmit = submit}, body()),
                             QStringLiteral("CurrentPasswordField"));

        addButton(submit);
        followLocalizations(this, [this] { applyTexts(); });
    }

private:
    void applyTexts()
    {
        setTitle(t("sheets.editEmailTitle"));
        _info->setText(t("sheets.emailChangeInfo"));
        _newEmail->setTexts(t("sheets.newEmail"), QString());
        _password->setTexts(t("sheets.currentPassword"), QString());
        button()->setText(t("sheets.sendConfirmation"));
    }

    QCoro::Task<> _submit()
    {
        // After the field checks: the same address in another letter case is no change.
        auto sameAddress = [this] {
            // True lets the submission go on. The current address typed with a capital first
            // letter and a trailing blank is equal after trimming and lowering, so it is refused
            // before any request is made.
            if (trimWhitespace(_newEmail->text()).toLower() != _current.toLower())
                return true;
            setError(t("sheets.emailAlreadyCurrent"));
            return false;
        };
        // The address as typed apart from the blanks around it; the password exactly as typed.
        auto call = [this, profile = controller()] {
            return profile->changeEmail(trimWhitespace(_newEmail->text()), _password->text());
        };
        return submitWith(std::move(sameAddress), std::move(call), "sheets.emailChangeError");
    }

    QString _current;
    Label *_info = nullptr;
    AuthTextField *_newEmail = nullptr;
    AuthTextField *_password = nullptr;
};

class ChangePasswordSheet : public EditSheet {
public:
    explicit ChangePasswordSheet(ProviderContainer &container)
        : EditSheet(container, QStringLiteral("ChangePasswordSheet"))
    {
        auto submit = [this] { launchTask(_submit(), "Changing the password"); };
        _current = addField(account_fields::password({}, body()), QStringLiteral("CurrentPasswordField"));
        column()->addSpacing(16);
        _new = addField(account_fields::password({.icon = icons::lockReset}, body()), QStringLiteral("NewPasswordField"));
        column()->addSpacing(16);
        // The confirmation field is built from _new, so _new has to exist first. Its text takes
        // part in the validation only; _submit() sends just the current and the new password.
        _confirm = addField(account_fields::confirmPassword(_new, {.icon = icons::lockReset, .onSubmit = submit}, body()),
                            QStringLiteral("ConfirmPasswordField"));

        addButton(submit);
        followLocalizations(this, [this] { applyTexts(); });
    }

private:
    void applyTexts()
    {
        setTitle(t("profile.changePassword"));
        _current->setTexts(t("sheets.currentPassword"), QString());
        _new->setTexts(t("sheets.newPassword"), QString());
        _confirm->setTexts(t("sheets.confirmNewPassword"), QString());
        button()->setText(t("profile.changePassword"));
    }

    QCoro::Task<> _submit()
    {
        // Both passwords go exactly as typed.
        auto call = [this, profile = controller()] { return profile->changePassword(_current->text(), _new->text()); };
        return submitWith({}, std::move(call), "sheets.passwordChangeError");
    }

    AuthTextField *_current = nullptr;
    AuthTextField *_new = nullptr;
    AuthTextField *_confirm = nullptr;
};

// A sheet over the window of `context`: surface colour, as tall as its content up to the whole
// window. True when the change went through, nothing when it was dismissed.
QCoro::Task<std::optional<bool>> _showSheet(QWidget *context, QWidget *sheet)
{
    return BottomSheet::open<bool>(context, sheet);
}

} // namespace

// Not a coroutine itself: the sheet is built at the moment of the call, and the task returned is
// the one of BottomSheet::open().
QCoro::Task<std::optional<bool>> showEditNameSheet(QWidget *context, ProviderContainer &container, QString fullName)
{
    return _showSheet(context, new EditNameSheet(container, fullName));
}

QCoro::Task<std::optional<bool>> showChangeEmailSheet(QWidget *context, ProviderContainer &container, QString email)
{
    return _showSheet(context, new ChangeEmailSheet(container, email));
}

QCoro::Task<std::optional<bool>> showChangePasswordSheet(QWidget *context, ProviderContainer &container)
{
    return _showSheet(context, new ChangePasswordSheet(container));
}
