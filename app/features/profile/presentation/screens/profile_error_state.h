#pragma once

#include <QWidget>

#include <functional>

class FilledButton;
class Label;

// A failed load of the profile: a cloud-off icon, the message and a retry button in a centred
// column, padded 24.
class ProfileErrorState : public QWidget {
    Q_OBJECT
public:
    ProfileErrorState(std::function<void()> onRetry, QWidget *parent = nullptr);

    void setMessage(const QString &message);

private:
    Label *_message;
    FilledButton *_retry;
};
