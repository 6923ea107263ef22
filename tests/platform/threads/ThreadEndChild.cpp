// A program that starts a layer thread touching Qt's thread data, waits for its
// handle and returns from main(). Run by ThreadEndTest.
#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include "platform/base/KernelObject.h"
#include "platform/threads/ThreadApi.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID) -> DWORD {
            // Qt adopts the thread and keeps data for it until the thread ends.
            QObject object;
            return QThread::currentThread() != nullptr && object.thread() == QThread::currentThread() ? 0 : 1;
        },
        nullptr, 0, nullptr);
    if (!thread) return 2;
    if (WaitForSingleObject(thread, INFINITE) != WAIT_OBJECT_0) return 3;
    CloseHandle(thread);
    return 0;
}
