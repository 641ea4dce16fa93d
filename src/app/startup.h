#pragma once
// Start-up: the preparation steps, one after the other, before any view.

#include <QCoroTask>
#include <QString>

namespace lyra {

class AppServices;

class Startup {
public:
    explicit Startup(AppServices &services);

    // Runs the steps in order and returns the root view to show
    // ("FluentNavigation" or "HomePageMaterial"). Throws StartupError naming
    // the step that failed; later steps then do not run.
    QCoro::Task<QString> run();

    // The root view for a shell setting.
    static QString rootViewFor(const QString &shell);

private:
    AppServices &m_services;
};

class StartupError : public std::runtime_error {
public:
    StartupError(const QString &step, const QString &reason);
};

} // namespace lyra
