#pragma once

#include "platform/rtl/FolderTrust.h"

#include <QByteArray>
#include <QString>

#include <functional>

// A listening local stream socket under a name in a private folder of the user's
// (TPrivateFolder). The folder is judged once and held: the socket is bound, renamed into place
// and removed through its descriptor, never through a path that could lead elsewhere by then.
class TFolderSocket
{
public:
    TFolderSocket() = default;
    // Close().
    ~TFolderSocket();
    TFolderSocket(const TFolderSocket&) = delete;
    TFolderSocket& operator=(const TFolderSocket&) = delete;

    // Listens at `path` (non-blocking, close-on-exec, reachable by the user alone) when its
    // folder is a private folder of the user's. The socket is bound under a name of its own
    // beside `path` and renamed into place once it listens, so a sender that finds the name is
    // never refused; a socket left there by a program that ended is replaced in that step. A
    // socket where someone still listens is left alone and Listen fails. `bound`, when given,
    // is called between the bind and the listen (tests look then). False with the reason in
    // *error.
    bool Listen(const QString& path, QString* error = nullptr, const std::function<void()>& bound = {});
    // Stops listening, and removes the name where it still names this socket.
    void Close();

    int Fd() const { return m_fd; }
    const QString& Path() const { return m_path; }

private:
    TPrivateFolder m_folder;
    QByteArray m_name;
    QString m_path;
    int m_fd = -1;
    // The socket's file as it was bound: only that one is removed again.
    dev_t m_dev = 0;
    ino_t m_ino = 0;
};
