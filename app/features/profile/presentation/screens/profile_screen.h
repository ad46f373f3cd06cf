#pragma once

#include "core/theme/theme_mode.h"

#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <memory>

class DropdownBase;
class FilledButton;
class Label;
class ProfileActionTile;
class ProfileController;
class ProviderContainer;
class PullToRefresh;
class SessionsSection;
class Switch;
class TopBar;

// The account's profile, the screen of "/profile": the header with the avatar, then the account,
// security, sessions, appearance and sign-out sections. It draws from the profile state: a
// progress indicator during the first load, the error view after a failed load (or refresh), the
// content once a user is known; a refresh keeps what is shown until its outcome arrives.
//
// The content sits in a pull-to-refresh area; F5 and Ctrl+R run the same refresh with the same
// indicator and refresh the signed-in devices as their refresh button does (on the error view:
// the retry). Escape and Alt+Left return home (the root's rule for pushed pages).
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    enum class Body { loading, error, content };
    Body body() const;

    TopBar *topBar() const { return _topBar; }
    // The pieces of the content (nullptr until a user has been shown).
    PullToRefresh *pullToRefresh() const { return _pull; }
    QWidget *header() const;
    QWidget *avatar() const;
    ProfileActionTile *nameTile() const;
    ProfileActionTile *emailTile() const;
    ProfileActionTile *passwordTile() const;
    ProfileActionTile *twoFactorTile() const;
    Switch *twoFactorSwitch() const;
    SessionsSection *sessionsSection() const;
    ProfileActionTile *themeTile() const;
    DropdownBase *themeDropdown() const;
    ProfileActionTile *languageTile() const;
    DropdownBase *languageDropdown() const;
    ProfileActionTile *signOutTile() const;
    // The error view's message and retry button.
    Label *errorMessage() const;
    FilledButton *retryButton() const;

    // What F5 and Ctrl+R do.
    void refresh();

private:
    friend class TestProfileScreen;

    void applyTexts();
    void showState();
    // Hides the message bar showing, if any, and shows `text` in a new one.
    void _snack(const QString &text);

    ProviderContainer &_container;
    std::shared_ptr<ProfileController> _profile;
    TopBar *_topBar = nullptr;
    class QStackedLayout *_stack = nullptr;
    QWidget *_loading = nullptr;
    QWidget *_error = nullptr;
    PullToRefresh *_pull = nullptr;
    QWidget *_content = nullptr;
};

// The header's motion, as the header paints it.
namespace profile_header {

inline constexpr int kEntranceMs = 550;
inline constexpr double kRise = 16;
inline constexpr int kShimmerMs = 2800;
inline constexpr int kPulseMs = 2400;  // each way

// The entrance at `ms` after the header first showed: 0 to 1 on an ease-out cubic curve.
double entranceProgress(double ms);
// The band's shift, as a fraction of the card's width, for the shimmer driver's value (0 to 1
// over one cycle): from 1 (just outside on the right) to -1 (outside on the left) in the first
// 55 % of the cycle, easing in and out, then resting outside.
double shimmerShift(double driverValue);
// The avatar's pulse p (0 to 1) for its driver's value t, which runs 0 to 1 and back.
double pulse(double t);
// Shifts a gradient painted over `bounds` sideways by shift × its width, nothing else.
QTransform slideGradient(double shift, const QRectF &bounds);
// The band's colour at horizontal position `x` of a card over `bounds` for a shift: the five-stop
// white band, moved by slideGradient.
QColor bandColorAt(double x, double shift, const QRectF &bounds);

} // namespace profile_header
