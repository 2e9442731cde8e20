// The reading of a regular file on the POSIX systems, the Linux desktops' and
// the browser's in-memory one alike.
#include "shell/plataforma.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Measures the open file, sizes `datos` once and fills it; a read failing midway leaves `datos`
// resized and partly filled, so its contents count only on true.
bool leerArchivoRegular(const char* nombre, std::size_t maximo, std::vector<unsigned char>& datos) {
    const int fd = open(nombre, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    // The size is tested above zero before the cast, which would turn a negative one huge.
    bool bien = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                static_cast<std::size_t>(info.st_size) <= maximo;
    if (bien) {
        datos.resize(static_cast<std::size_t>(info.st_size));
        std::size_t leidos = 0;
        while (bien && leidos < datos.size()) {
            const ssize_t n = read(fd, datos.data() + leidos, datos.size() - leidos);
            // A signal came before any byte: ask again at the same offset.
            if (n < 0 && errno == EINTR) {
                continue;
            }
            // Zero means the file ended short of its measured size, which would otherwise loop
            // forever.
            bien = n > 0;
            if (bien) {
                leidos += static_cast<std::size_t>(n);
            }
        }
    }
    close(fd);
    return bien;
}
