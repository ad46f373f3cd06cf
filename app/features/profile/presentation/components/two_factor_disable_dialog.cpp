/*
 * Asks for a current code and switches two-factor authentication off. The constructor fills the
 * shell with an explanation and the shared code block, whose main button starts _submit. That
 * sends the trimmed code through runSubmit, which reports errors under the field, and success
 * closes the overlay with true. The caller receives this as the result of its task.
 */
#include "features/profile/presentation/components/two_factor_disable_dialog.h"

#include "core/localization/localization_scope.h"
#include "core/state/task_runner.h"
#include "core/ui/dialog.h"
#include "core/ui/label.h"
#include "core/ui/submit_frame.h"
#include "core/ui/text_field.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/presentation/components/two_factor_code_dialog.h"
#include "features/profile/presentation/components/two_factor_parts.h"

#include <QVBoxLayout>

namespace {

using l10n::t;
using namespace two_factor;

// Switch-off: a current code (or a recovery code: whatever six characters are typed are sent).
class TwoFactorDisableDialog : public CodeDialog {
public:
    explicit TwoFactorDisableDialog(ProviderContainer &container)
        : CodeDialog(container, QStringLiteral("TwoFactorDisable"))
    {
        auto *body = new QWidget;
        QVBoxLayout *column = columnOf(body);
        _info = addInfo(body, column);
        addCodeBlock(body, column, [this] { launchTask(_submit(), "Turning two-factor authentication off"); });
        _shell->setBody(body);
        ModalOverlay::focusWhenShown(_code);
        // Comes after the body is complete, because applyTexts uses _info without a null check.
        followLocalizations(this, [this] { applyTexts(); });
    }

private:
    void applyTexts()
    {
        _shell->setTitle(t("twoFactor.disableTitle"));
        ModalOverlay::setTitle(this, t("twoFactor.disableTitle"));
        _info->setText(t("twoFactor.disableInfo"));
        applyCodeBlockTexts("twoFactor.disable");
    }

    // The shared pointer in the lambda keeps the controller alive for the call. After a failure
    // the dialog stays open for another try.
    QCoro::Task<> _submit()
    {
        auto call = [this, profile = controller()] { return profile->disableTwoFactor(code()); };
        return runSubmit(codeFrame("twoFactor.disableError"), std::move(call), [this] { closeWith(true); });
    }

    Label *_info = nullptr;
};

} // namespace

QCoro::Task<std::optional<bool>> showTwoFactorDisableDialog(QWidget *context, ProviderContainer &container)
{
    // With true the dialog may also be dismissed without a button, which gives an empty result.
    return Dialog::open<bool>(context, new TwoFactorDisableDialog(container), true, dialogStyle);
}
