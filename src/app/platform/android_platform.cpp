/*
 * Hands text to Android's share sheet by building a text/plain ACTION_SEND intent through JNI,
 * wrapping it in a chooser and starting it from the application's context. openUrl passes the
 * address on to QDesktopServices. Everything here is compiled only for Android. The context item
 * is not used.
 */
#include "platform/android_platform.h"

#ifdef Q_OS_ANDROID
#include <QDesktopServices>
#include <QJniObject>
#include <QtCore/qnativeinterface.h>
#include <QCoreApplication>

namespace lyra {

void AndroidPlatform::shareText(QQuickItem *, const QString &text)
{
    const char *intentClass = "android/content/Intent";
    QJniObject intent(intentClass);
    // The action and extra key are read from Intent's static fields rather than written out as
    // strings.
    QJniObject action = QJniObject::getStaticObjectField<jstring>(intentClass, "ACTION_SEND");
    QJniObject extra = QJniObject::getStaticObjectField<jstring>(intentClass, "EXTRA_TEXT");
    intent.callObjectMethod("setAction", "(Ljava/lang/String;)Landroid/content/Intent;", action.object<jstring>());
    intent.callObjectMethod("putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;",
                            extra.object<jstring>(), QJniObject::fromString(text).object<jstring>());
    intent.callObjectMethod("setType", "(Ljava/lang/String;)Landroid/content/Intent;",
                            QJniObject::fromString(QStringLiteral("text/plain")).object<jstring>());
    // The chooser makes the system show its app picker each time; the title passed is empty.
    QJniObject chooser = QJniObject::callStaticObjectMethod(
        intentClass, "createChooser", "(Landroid/content/Intent;Ljava/lang/CharSequence;)Landroid/content/Intent;",
        intent.object(), QJniObject::fromString(QString()).object<jstring>());
    // The context may be the application rather than an activity.
    const jint newTask = QJniObject::getStaticField<jint>(intentClass, "FLAG_ACTIVITY_NEW_TASK");
    // Android requires this flag when an activity is started from a context that is not an
    // activity.
    chooser.callObjectMethod("addFlags", "(I)Landroid/content/Intent;", newTask);
    QJniObject context(QNativeInterface::QAndroidApplication::context());
    context.callMethod<void>("startActivity", "(Landroid/content/Intent;)V", chooser.object());
}

bool AndroidPlatform::openUrl(const QUrl &address)
{
    return QDesktopServices::openUrl(address);
}

} // namespace lyra
#endif
