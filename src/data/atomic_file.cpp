#include "data/atomic_file.h"

#include "data/release_aside.h"

#include "services/command_guard.h"
#include "numerics/progress.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <locale.h>
#include <fcntl.h>
#include <unistd.h>

namespace quorel {

QString systemErrorText(int error) {
    switch (error) {
    case ENOSPC: return QStringLiteral("o disco está cheio");
    case EDQUOT: return QStringLiteral("a cota de espaço em disco do usuário se esgotou");
    case EROFS: return QStringLiteral("o disco só permite leitura");
    case EACCES:
    case EPERM: return QStringLiteral("não há permissão para gravar nesse local");
    case EIO: return QStringLiteral("erro de entrada e saída no disco");
    case EFBIG: return QStringLiteral("o arquivo ficou grande demais para o sistema de arquivos");
    case ENAMETOOLONG: return QStringLiteral("o nome do arquivo é longo demais");
    case ENOENT: return QStringLiteral("a pasta não existe");
    case ENOTDIR: return QStringLiteral("uma parte do caminho não é uma pasta");
    case EISDIR: return QStringLiteral("o nome é de uma pasta");
    case EMFILE:
    case ENFILE: return QStringLiteral("há arquivos abertos demais");
    case ENOMEM: return QStringLiteral("falta memória");
    default: break;
    }
    // Any other reason in the system's own words, in Portuguese where the system has them.
    static const locale_t portuguese = newlocale(LC_MESSAGES_MASK, "pt_BR.UTF-8", static_cast<locale_t>(nullptr));
    const char* text = portuguese ? strerror_l(error, portuguese) : std::strerror(error);
    return QStringLiteral("%1 (erro %2)").arg(QString::fromUtf8(text)).arg(error);
}

QString writeFailureMessage(const QString& path, const QString& reason) {
    return QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2.").arg(path, reason);
}

namespace {

// Switches the file between writes that pass through the system's cache and writes that bypass
// it; false when the system refuses.
bool setDirect(int fd, bool on) {
#ifdef O_DIRECT
    const int flags = fcntl(fd, F_GETFL);
    return flags != -1 && fcntl(fd, F_SETFL, on ? flags | O_DIRECT : flags & ~O_DIRECT) == 0;
#else
    (void)fd;
    return !on;
#endif
}

// Writes every byte; 0, or the system's reason for refusing.
int writeAll(int fd, const char* data, std::size_t size, bool& direct) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            const int error = errno;   // read at once: nothing else may change it first
            if (error == EINTR) continue;
            if (error == EINVAL && direct) {
                // A file system that does not take such writes: through the cache, then.
                setDirect(fd, false);
                direct = false;
                continue;
            }
            return error;
        }
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// A file kept alive by a descriptor of its own: once the last name and the last descriptor are
// gone, the system frees its space, in the thread that closes it.
class HeldFile {
public:
    explicit HeldFile(const QString& path) : fd_(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC)) {}
    HeldFile(HeldFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    HeldFile& operator=(HeldFile&&) = delete;
    ~HeldFile() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_;
};

} // namespace

// The thread that writes full blocks, straight to the disk where it can.
struct AtomicFile::Writer {
    explicit Writer(int fd) : fd(fd), thread([this] { run(); }) {}
    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
    void run() {
        direct = setDirect(fd, true);
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return stop || block; });
            if (!block) return;
            const char* data = block;
            lock.unlock();
            const int e = error ? 0 : writeAll(fd, data, kStage, direct);
            lock.lock();
            if (e) error = e;
            block = nullptr;
            changed.notify_all();
        }
    }
    // Waits until no block is being written.
    void wait() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return !block; });
    }

    int fd;
    std::mutex mutex;
    std::condition_variable changed;
    const char* block = nullptr;   // the block being written
    int error = 0;
    bool stop = false;
    bool direct = false;
    std::jthread thread;   // last: started once the rest is ready, joined first
};

AtomicFile::AtomicFile(const QString& path) : path_(path), file_(path) {
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly)) {
        const int error = errno;
        throw CommandError(writeFailureMessage(path, error ? systemErrorText(error) : file_.errorString()).toStdString());
    }
    fd_ = file_.handle();
    for (char*& stage : stages_) {
        void* p = nullptr;
        if (posix_memalign(&p, 4096, kStage) != 0) throw std::bad_alloc();
        stage = static_cast<char*>(p);
    }
}

AtomicFile::~AtomicFile() {
    writer_.reset();
    for (char* stage : stages_) std::free(stage);
}

void AtomicFile::fail(int error) {
    writer_.reset();
    file_.cancelWriting();
    throw CommandError(writeFailureMessage(path_, systemErrorText(error)).toStdString());
}

void AtomicFile::write(const char* data, std::size_t size) {
    while (size > 0) {
        const std::size_t n = std::min(size, kStage - staged_);
        std::memcpy(stages_[current_] + staged_, data, n);
        staged_ += n;
        data += n;
        size -= n;
        if (staged_ == kStage) handOver();
    }
}

void AtomicFile::handOver() {
    if (!writer_) writer_ = std::make_unique<Writer>(fd_);
    writer_->wait();
    int error = 0;
    {
        std::lock_guard lock(writer_->mutex);
        error = writer_->error;
        if (!error) writer_->block = stages_[current_];
    }
    if (error) fail(error);
    writer_->changed.notify_all();
    current_ = 1 - current_;
    staged_ = 0;
}

void AtomicFile::drain() {
    if (!writer_) return;
    writer_->wait();
    const int error = writer_->error;
    writer_.reset();
    if (error) fail(error);
}

void AtomicFile::commit() {
    // The bytes still on their way and the sync wait for the disk (a second or more for a large
    // file on a busy one): they are waited for on another thread while this one keeps the window
    // answering. Stopped by the user meanwhile, the file is not replaced.
    besideProgress("Gravando o arquivo de dados", [this] {
        drain();
        // The last, shorter block goes through the cache: bypassing it takes whole aligned blocks.
        bool direct = false;
        setDirect(fd_, false);
        if (const int error = writeAll(fd_, stages_[current_], staged_, direct)) fail(error);
        staged_ = 0;
        // The disk may refuse only now (a full disk that takes data in its cache first).
        if (::fdatasync(fd_) != 0) {
            const int error = errno;
            if (error != EINVAL) fail(error);   // EINVAL: a file that cannot be synced, such as a pipe
        }
    });
    // The file replaced stays alive past the rename, held here: freeing the space of hundreds of
    // megabytes takes the system a tenth of a second or more, done on another thread.
    HeldFile replaced(path_);
    const bool committed = file_.commit();
    releaseAside(std::move(replaced));
    if (!committed) throw CommandError(writeFailureMessage(path_, file_.errorString()).toStdString());
}

void saveFileAtomically(const QString& path, const QByteArray& bytes) {
    AtomicFile file(path);
    file.write(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    file.commit();
}

} // namespace quorel
