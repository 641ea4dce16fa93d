#pragma once
// The screenshot tour: scripted steps run in the app against a demo backend,
// each grabbing pictures of what it shows. A file adds steps with
//   static lyra::tour::Registration reg("40-cart-filled", "desktop", fn);
// where fn is a coroutine taking Tour&. Steps run in name order; "any" runs
// in both shells. Tour files live in src/app/tour/ and are linked into the
// program itself (a static library would drop them).

#include "ui_driver.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace lyra::tour {

class Tour;
using StepFunction = std::function<QCoro::Task<>(Tour &)>;

struct Registration {
    Registration(const char *name, const char *shell, StepFunction run);
};

class Tour {
public:
    Tour(QQuickWindow *window, const QString &outputDir, const QString &shell);

    // Runs every step of this shell; returns the number that failed.
    QCoro::Task<int> run();

    UiDriver &ui() { return m_ui; }
    QString shell() const { return m_shell; }
    // Saves the window as <outputDir>/<shell>-<name>.png after a short settle.
    QCoro::Task<> grab(QString name);
    // The item, or a failure naming it.
    QCoro::Task<QQuickItem *> need(QString objectName, int timeoutMs = 8000);
    QCoro::Task<> clickOn(QString objectName);
    // Signs in through the sign-in form shown now (fields "email", "password").
    QCoro::Task<> signIn(QString email, QString password);

    // Demo accounts of the local cloud's seed data.
    static QString customerEmail() { return QStringLiteral("customer@lyra.local"); }
    static QString customerPassword() { return QStringLiteral("customer123"); }
    static QString adminEmail() { return QStringLiteral("admin@lyra.local"); }
    static QString adminPassword() { return QStringLiteral("admin123"); }

private:
    UiDriver m_ui;
    QString m_outputDir;
    QString m_shell;
};

} // namespace lyra::tour
