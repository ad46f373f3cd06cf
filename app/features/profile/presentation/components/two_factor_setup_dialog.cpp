/*
 * Switches two-factor authentication on in one modal that keeps replacing its own content.
 * showTwoFactorSetupDialog opens the dialog and then calls start, which launches _load; the
 * outcome lands in _setup or _error, and the set-up body or the failure body is built from it. The
 * code block launches _verify, whose success stores the recovery codes and swaps the whole shell
 * for a RecoveryCodesView. applyTexts can run in between at a language change, so it works from
 * the widgets that exist at that moment.
 */
#include "features/profile/presentation/components/two_factor_setup_dialog.h"

#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/theme/fixed_colors.h"
#include "core/ui/card.h"
#include "core/ui/circular_progress_indicator.h"
#include "core/ui/dialog.h"
#include "core/ui/qr_code.h"
#include "core/ui/submit_frame.h"
#include "core/ui/text_button.h"
#include "core/ui/text_field.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/two_factor_code_dialog.h"
#include "features/profile/presentation/components/two_factor_parts.h"

#include <QPointer>
#include <QVBoxLayout>

namespace {

using l10n::t;
using namespace two_factor;

// Set-up: loading, then the error with cancel or the set-up view, then the recovery codes.
class TwoFactorSetupDialog : public CodeDialog {
public:
    explicit TwoFactorSetupDialog(ProviderContainer &container)
        : CodeDialog(container, QStringLiteral("TwoFactorSetup"))
    {
        _buildLoading();
        followLocalizations(this, [this] { applyTexts(); });
    }

    // Kept apart from the constructor so that the caller can open the dialog first: the frame
    // _load builds asks isShown().
    void start() { launchTask(_load(), "Starting the two-factor set-up"); }

private:
    void applyTexts()
    {
        if (!_shell) {
            // The recovery codes translate themselves; the dialog's name follows them.
            ModalOverlay::setTitle(this, t("twoFactor.recoveryTitle"));
            return;
        }
        _shell->setTitle(t("twoFactor.title"));
        ModalOverlay::setTitle(this, t("twoFactor.title"));
        // These QPointers are null until their body is built and null again once it is deleted, so
        // a language change finds only the widgets of the present body.
        if (_info)
            _info->setText(t("twoFactor.setupInfo"));
        if (_keyRow)
            _keyRow->applyTexts();
        // A message in _error arrived as finished text and stays as it is; only the generic text
        // can be looked up again in the new language.
        if (_failure && !_error)
            _failure->setText(t("twoFactor.unknownError"));
        // Also reached from the failure body, where _cancel exists but this class has not called
        // addCodeBlock.
        applyCodeBlockTexts("twoFactor.enable");
    }

    // The spinner carries no text, so unlike the later builders this one does not end in
    // applyTexts.
    void _buildLoading()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        column->addSpacing(32);
        auto *spinner = new CircularProgressIndicator(body);
        spinner->setObjectName(QStringLiteral("Loading"));
        column->addWidget(spinner, 0, Qt::AlignHCenter);
        column->addSpacing(32);
        _shell->setBody(body);
    }

    void _buildFailed()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _failure = new InlineError(body);
        _failure->setText(_error.value_or(t("twoFactor.unknownError")));
        column->addWidget(_failure);
        column->addSpacing(16);
        _cancel = new TextButton(QString(), body);
        _cancel->setObjectName(QStringLiteral("CancelButton"));
        column->addWidget(_cancel);
        connect(_cancel, &QAbstractButton::clicked, this, [this] { closeWith(false); });
        _shell->setBody(body);
        applyTexts();
        ModalOverlay::focusWhenShown(_cancel);
    }

    void _buildSetup()
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _info = addInfo(body, column);

        // White in both themes, so that scanners read it.
        auto *box = new Card(body, [](const AppTheme &theme) {
            return CardStyle{fixed_colors::scannerWhite(), 12, {theme.palette.border, 1}};
        });
        box->setObjectName(QStringLiteral("QrBox"));
        auto *boxLayout = columnOf(box);
        boxLayout->setContentsMargins(12, 12, 12, 12);
        auto *qr = new QrCode(_setup->otpauthUri, box);
        qr->setObjectName(QStringLiteral("QrCode"));
        boxLayout->addWidget(qr);
        column->addWidget(box, 0, Qt::AlignHCenter);
        column->addSpacing(16);

        _keyRow = new SecretKeyRow(_setup->secret, body);
        column->addWidget(_keyRow);
        column->addSpacing(16);

        // The action runs at submit time, so _verify reads the code as it stands then.
        addCodeBlock(body, column, [this] { launchTask(_verify(), "Turning two-factor authentication on"); });
        _shell->setBody(body);
        applyTexts();
        ModalOverlay::focusWhenShown(_code);
    }

    void _buildRecovery()
    {
        auto *view = new RecoveryCodesView(*_recoveryCodes, this);
        // Takes the name from the view's own title, so the two agree from the start; later
        // language changes go through the first branch of applyTexts.
        ModalOverlay::setTitle(this, view->title()->text());
        layout()->addWidget(view);
        view->show();
        // Into the new view before the set-up view goes: hiding a view that holds the focus would
        // pass it through that view's other controls first, each announced on its way.
        ModalOverlay::focusWhenShown(view->firstControl());
        _shell->hide();
        // Deleted through the event loop, because this runs inside the success callback of a
        // submit begun from the shell's own controls, and runSubmit has yet to return.
        _shell->deleteLater();
    }

    // Asks for a new secret; a dialog closed meanwhile takes nothing of the outcome.
    QCoro::Task<> _load()
    {
        SubmitFrame frame;
        frame.owner = this;
        frame.isShown = [this] { return isShown(); };
        // The end of the busy state builds the next body, and a filled _setup is what marks
        // success. This relies on onSuccess or showError having run before setBusy(false).
        frame.setBusy = [this](bool busy) {
            _loading = busy;
            if (!busy)
                _setup ? _buildSetup() : _buildFailed();
        };
        frame.showError = [this](const QString &message) { _error = message; };
        frame.fallback = [] { return t("twoFactor.setupStartError"); };
        auto call = [profile = controller()] { return profile->beginTwoFactorSetup(); };
        auto onSuccess = [this](TwoFactorSetup setup) { _setup = std::move(setup); };
        return runSubmit(std::move(frame), std::move(call), std::move(onSuccess));
    }

    QCoro::Task<> _verify()
    {
        // The controller is fetched now and held by the lambda, while code() is read only when the
        // call is made.
        auto call = [this, profile = controller()] { return profile->enableTwoFactor(code()); };
        auto onSuccess = [this](QStringList codes) {
            _recoveryCodes = std::move(codes);
            _buildRecovery();
        };
        return runSubmit(codeFrame("twoFactor.verifyError"), std::move(call), std::move(onSuccess));
    }

    bool _loading = true;
    std::optional<TwoFactorSetup> _setup;
    // _buildRecovery dereferences this without a check, so it has to be filled first.
    std::optional<QStringList> _recoveryCodes;
    QPointer<Label> _info;
    QPointer<SecretKeyRow> _keyRow;
    QPointer<InlineError> _failure;
};

} // namespace

QCoro::Task<std::optional<bool>> showTwoFactorSetupDialog(QWidget *context, ProviderContainer &container)
{
    auto *dialog = new TwoFactorSetupDialog(container);
    // Only its buttons close it: not a click outside, not Escape.
    auto result = Dialog::open<bool>(context, dialog, false, dialogStyle);
    // The task from open is not awaited, since it completes only when the dialog closes; waiting
    // for it here would leave the spinner without a load behind it.
    dialog->start();
    return result;
}
