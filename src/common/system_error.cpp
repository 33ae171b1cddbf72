/*
 * Splits a system error in two: a French sentence is returned for the user, while the number and
 * the system's own wording go to a replaceable sink. system_error_text() does both, and
 * write_diagnostic() also takes lines directly. The mutex guards the sink only while it is
 * replaced or copied.
 */
#include "system_error.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <system_error>

namespace tamarel {

namespace {

std::mutex sink_lock;
// Built on first use, so a diagnostic written during static initialisation still finds a
// constructed sink.
DiagnosticsSink& sink() {
    static DiagnosticsSink current;
    return current;
}

}  // namespace

std::string french_system_error(int error_number) {
    switch (error_number) {
        // A full disk, an exhausted quota and a file over the size limit share one sentence.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return "Espace disque insuffisant";
        case EACCES:
        case EPERM:
            return "Permission refusée";
        case EROFS:
            return "Le disque est en lecture seule";
        case ENOENT:
            return "Fichier introuvable";
        case ENOTDIR:
            return "Un élément du chemin n'est pas un dossier";
        case EISDIR:
            return "Ce chemin est un dossier";
        case ENOTEMPTY:
            return "Le dossier n'est pas vide";
        case EEXIST:
            return "Le fichier existe déjà";
        case ENAMETOOLONG:
            return "Nom de fichier trop long";
        case EXDEV:
            return "Le dossier est sur un autre disque";
        case EIO:
            return "Erreur de lecture ou d'écriture sur le disque";
        case EBUSY:
        case ETXTBSY:
            return "Le fichier est utilisé par un autre programme";
        case ENOMEM:
            return "Mémoire insuffisante";
        case EMFILE:
        case ENFILE:
            return "Trop de fichiers ouverts";
        case ELOOP:
            return "Trop de liens symboliques dans le chemin";
        case EINVAL:
            return "Opération impossible sur ce chemin";
        default:
            return "Le système a refusé l'opération";
    }
}

std::string system_error_text(int error_number) {
    // The number is logged because the sentence can hide the cause: EACCES and EPERM read the same
    // to the user.
    write_diagnostic("system error " + std::to_string(error_number) + ": " +
                     std::generic_category().message(error_number));
    return french_system_error(error_number);
}

// An empty function brings back the output to standard error.
void set_diagnostics_sink(DiagnosticsSink new_sink) {
    std::lock_guard guard(sink_lock);
    sink() = std::move(new_sink);
}

void write_diagnostic(const std::string& line) {
    DiagnosticsSink current;
    {
        // The sink is copied under the lock and called outside it; otherwise a sink that itself
        // wrote a diagnostic would deadlock. A replaced sink may therefore still be running after
        // set_diagnostics_sink() returns.
        std::lock_guard guard(sink_lock);
        current = sink();
    }
    if (current) {
        current(line);
    } else {
        // Standard output carries answers and debugging lines that callers
        // read; until a log exists, diagnostics keep out of their way.
        const std::string whole = line + "\n";
        std::fwrite(whole.data(), 1, whole.size(), stderr);
    }
}

}  // namespace tamarel
