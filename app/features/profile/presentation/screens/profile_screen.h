#pragma once

#include <QWidget>

#include <memory>

class ProfileContent;
class ProfileController;
class ProfileErrorState;
class ProviderContainer;
class PullToRefresh;
class QStackedLayout;
class TopBar;

// The account's profile, the screen of "/profile": the header with the avatar, then the account,
// security, sessions, appearance and sign-out sections. It draws from the profile state: a
// progress indicator during the first load, the error view after a failed load (or refresh), the
// content once a user is known; a refresh keeps what is shown until its outcome arrives.
//
// The content sits in a pull-to-refresh area; F5 and Ctrl+R run the same refresh with the same
// indicator and refresh the signed-in devices as their refresh button does (on the error view:
// the retry). Escape and Alt+Left return home (the root's rule for pushed pages).
// Tab visits the back control, then the content's controls in reading order.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    explicit ProfileScreen(ProviderContainer &container, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    enum class Body { loading, error, content };
    Body body() const;

    // What F5 and Ctrl+R do.
    void refresh();

private:
    void applyTexts();
    void showState();
    // Builds the content the first time a user is known.
    void createContent();
    // Hides the message bar showing, if any, and shows `text` in a new one.
    void _snack(const QString &text);

    ProviderContainer &_container;
    std::shared_ptr<ProfileController> _profile;
    TopBar *_topBar = nullptr;
    QStackedLayout *_stack = nullptr;
    QWidget *_loading = nullptr;
    ProfileErrorState *_error = nullptr;
    PullToRefresh *_pull = nullptr;
    ProfileContent *_content = nullptr;
};
