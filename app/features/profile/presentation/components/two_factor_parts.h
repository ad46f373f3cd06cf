#pragma once

#include "core/ui/label.h"
#include "core/theme/styles.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class FilledButton;
class IconButton;
class OutlinedButton;
class QTextEdit;
class QVBoxLayout;
class TextField;

// The pieces both two-factor dialogs are built from. Private to the dialogs' files.
namespace two_factor {

inline constexpr int kCodeLength = 6;

// 20 from the window's edges, 380 wide at most (less on a narrower window), on `surface`.
DialogStyle dialogStyle(const AppTheme &theme);

// A column layout on `widget` without margins or spacing.
QVBoxLayout *columnOf(QWidget *widget);
// The explanation that opens a body: small secondary text that wraps, then 16 of space.
Label *addInfo(QWidget *body, QVBoxLayout *column);

// The title, 20 of space, then the body; 24 of margin all round. The dialog scrolls it when the
// window is too short.
class DialogShell : public QWidget {
public:
    explicit DialogShell(QWidget *parent = nullptr);

    void setTitle(const QString &title);
    Label *title() const { return _title; }
    // Replaces the body; the old one goes.
    void setBody(QWidget *body);

private:
    QVBoxLayout *_column;
    Label *_title;
    QPointer<QWidget> _body;
};

// A failure under the code field: size 13, in the fixed error colour of both themes.
class InlineError : public Label {
public:
    explicit InlineError(QWidget *parent);
};

// "Key", the secret exactly as received (monospace, semi-bold, selectable), and a button that
// copies it and says so in a message bar.
class SecretKeyRow : public QWidget {
public:
    SecretKeyRow(const QString &secret, QWidget *parent);
    void applyTexts();
    IconButton *copyButton() const { return _copy; }

private:
    QString _secret;
    Label *_label;
    QTextEdit *_text;
    IconButton *_copy;
};

// The one-time code field: one line, centred, size 22, letter spacing 8, six characters at most,
// in clear, no character filter, and Enter does nothing.
TextField *codeField(QWidget *parent);
// Its hint (the first six characters of "auth.passwordBullets") and accessible name.
void applyCodeFieldTexts(TextField *field);

// The recovery codes in the order received, centred in wrapping rows, with "copy all" (one code
// per line, no line break after the last), "save as text file" (through the platform's save
// panel, a file only its owner may read; a failure says so in a message bar) and "done", which
// closes the dialog with true.
class RecoveryCodesView : public DialogShell {
public:
    explicit RecoveryCodesView(const QStringList &codes, QWidget *parent = nullptr);
    QWidget *firstControl() const;

private:
    void applyTexts();
    QCoro::Task<> _saveToFile();

    QStringList _codes;
    Label *_info = nullptr;
    OutlinedButton *_copyAll = nullptr;
    OutlinedButton *_saveFile = nullptr;
    FilledButton *_done = nullptr;
};

} // namespace two_factor
