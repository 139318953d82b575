#pragma once
// The lines of the run's log (a file of the run's own, LogFileName.h), in the user's language like
// every text the program shows: the user is the one who sends it. One event a line; folders are
// quoted. The lines the system's adapters write live with them (platform/AdapterLogTexts.h) and are
// part of this set.

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/AdapterLogTexts.h"
#include "platform/ProgramImage.h"
#include "setup/texts/Version.h"

namespace qf::logtexts {

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string Started(const std::string& commandLine) {
  return std::string("Inicio de quillfen-setup ") + QF_VERSION_TEXT + ", línea de órdenes: " + commandLine;
}
inline std::string Ended(int exitCode) { return "Fin, código de salida " + std::to_string(exitCode); }

inline std::string LookChosen(bool installed) {
  return installed ? "Aspecto al iniciar: Desinstalar (el registro dice instalado)"
                   : "Aspecto al iniciar: Instalar";
}
inline std::string Relaunched(const std::string& copy) {
  return "Iniciado desde la carpeta del juego: sigue la copia temporal " + Quoted(copy);
}
inline std::string RelaunchFailed(const std::string& copy) {
  return "No se pudo iniciar la copia temporal " + Quoted(copy) + "; sigue este programa";
}
inline std::string SecondInstance(bool windowFound) {
  return windowFound ? "Ya hay un instalador abierto: se trae su ventana al frente"
                     : "Ya hay un instalador abierto (sin ventana todavía)";
}
// The installer's own file at the start (OwnProgram.h).
inline constexpr const char* kOwnProgramNotOpened =
    "Programa propio: no se pudo abrir sin que otros programas lo cambien; no se copiará";
// Where the file at the program's name differs from the image that runs (ProgramImage.h).
inline std::string ImageDifferenceText(const ImageComparison& difference) {
  char where[24];
  std::snprintf(where, sizeof where, "0x%llX", static_cast<unsigned long long>(difference.where));
  switch (difference.difference) {
    case ImageDifference::kNone:
      return "ninguna";
    case ImageDifference::kNoImage:
      return "no se guardó la imagen cargada al empezar, con la que compararlo";
    case ImageDifference::kNotAProgram:
      return "no es un programa de Windows que se pueda leer entero";
    case ImageDifference::kUnknownTables:
      return "tiene tablas que el cargador usaría y que no se pueden comprobar";
    case ImageDifference::kHeaders:
      return std::string("difiere en las cabeceras, en la posición ") + where;
    case ImageDifference::kSection:
      return "difiere en la sección " + Quoted(difference.section) + ", en la dirección relativa " + where;
    case ImageDifference::kOutsideSections:
      return std::string("tiene bytes fuera de las cabeceras y las secciones, en la posición ") + where;
  }
  return "desconocida";
}
inline std::string OwnProgramReplaced(const ImageComparison& difference) {
  return "Programa propio: el archivo con su nombre no es el programa que se ejecuta (" +
         ImageDifferenceText(difference) + "); no se copiará";
}
inline constexpr const char* kTemporaryCopyRemoved = "Copia temporal borrada";
inline constexpr const char* kTemporaryCopyLeft =
    "Copia temporal: el sistema no la deja borrar mientras se ejecuta; queda en la carpeta temporal";

inline constexpr const char* kMessageShown = "Mensaje: ";
inline constexpr const char* kErrorReportShown = "Informe de error: ";

// The install.
inline std::string InstallStarted(const std::string& exeFolder) {
  return "Instalación: comienza, desde " + Quoted(exeFolder);
}
inline std::string FoldersFound(const std::string& programFiles, const std::string& programs,
                                const std::string& desktop) {
  return "Instalación: carpetas del sistema: archivos de programa " + Quoted(programFiles) + ", programas " +
         Quoted(programs) + ", escritorio " + Quoted(desktop);
}
inline std::string ReplacingFolder(const std::string& installFolder, const std::string& stagingFolder) {
  return "Instalación: se sustituye la carpeta " + Quoted(installFolder) + " entera: el juego se extrae en " +
         Quoted(stagingFolder);
}
inline std::string Extracting(const std::string& archive, const std::string& installFolder) {
  return "Instalación: extracción de " + Quoted(archive) + " en " + Quoted(installFolder);
}
inline std::string Extracted(bool complete, int files, std::int64_t doneBytes, std::int64_t totalBytes,
                             std::uint64_t milliseconds) {
  return std::string("Instalación: extracción ") + (complete ? "completa" : "incompleta") + ": " +
         std::to_string(files) + " archivos, " + std::to_string(doneBytes) + " de " +
         std::to_string(totalBytes) + " bytes, " + std::to_string(milliseconds) + " ms";
}
inline std::string Unfinished(const std::string& stagingFolder) {
  return "Instalación: no terminada; se retira " + Quoted(stagingFolder) +
         ", la instalación anterior queda como estaba y el registro sin instalar";
}
inline std::string Swapped(const std::string& installFolder, const std::string& asideFolder) {
  return "Instalación: el juego nuevo ocupa " + Quoted(installFolder) +
         (asideFolder.empty() ? std::string()
                              : "; se borra la instalación anterior, apartada en " + Quoted(asideFolder));
}
inline std::string InUse(const std::string& folder, const std::string& heldFile) {
  return "En uso: " + Quoted(folder) +
         (heldFile.empty() ? std::string(" no se deja renombrar")
                           : " tiene abierto por otro programa " + Quoted(heldFile)) +
         "; nada se ha borrado";
}
inline std::string Recovered(const std::string& installFolder, bool restored, int removed, int left,
                             int kept) {
  return "Inicio: restos de una ejecución interrumpida junto a " + Quoted(installFolder) + ": " +
         (restored ? "instalación anterior devuelta a su sitio, " : "") + std::to_string(removed) +
         " borrados, " + std::to_string(left) + " quedan" +
         (kept > 0 ? ", " + std::to_string(kept) + " apartados se guardan mientras no haya carpeta del juego"
                   : std::string());
}
inline std::string RecoveryWaiting(const std::string& installFolder) {
  return "Inicio: restos de una ejecución interrumpida junto a " + Quoted(installFolder) +
         ": la instalación anterior no se deja devolver a su sitio ahora; todo queda como está hasta el "
         "próximo inicio";
}
// Which archive the installer takes: the one it is bound to, or any.
inline std::string ArchiveNotBound(const std::string& archive) {
  return "Instalación: este instalador no lleva registro de su archivo; se instala " + Quoted(archive) +
         " sin comprobarlo";
}
inline std::string ArchiveBound(const std::string& archive, const std::string& record,
                                std::uint64_t milliseconds) {
  return "Instalación: " + Quoted(archive) + " es el archivo de esta distribución (SHA-256 " + record +
         ", comprobado en " + std::to_string(milliseconds) + " ms)";
}
inline std::string ArchiveNotTheBoundOne(const std::string& archive, const std::string& record) {
  return "Instalación: " + Quoted(archive) + " no es el archivo de esta distribución (se esperaba SHA-256 " +
         record + ")";
}
inline std::string ArchiveUnchecked(const std::string& archive) {
  return "Instalación: no se pudo calcular el SHA-256 de " + Quoted(archive) + "; no se instala";
}
inline std::string StagingParentChangeable(const std::string& folder) {
  return "Instalación: la lista de acceso de " + Quoted(folder) +
         " deja cambiarla a usuarios que no son administradores; no se instala";
}
inline std::string ArchiveNotHeld(const std::string& archive) {
  return "Instalación: " + Quoted(archive) +
         " no se pudo abrir y retener para comprobarlo; este instalador lleva registro de su archivo, así "
         "que "
         "no se instala";
}
inline std::string NotStarted(const std::string& installFolder) {
  return "Instalación: no empezada; " + Quoted(installFolder) + " y el registro quedan como estaban";
}

inline std::string MakingShortcuts(const std::string& menuFolder, const std::string& desktopFolder) {
  return "Instalación: accesos directos en " + Quoted(menuFolder) + " y " + Quoted(desktopFolder);
}
inline std::string Recorded(const std::string& gameKey) {
  return "Instalación: registro escrito en " + Quoted(gameKey);
}
inline std::string CopiedForSettings(const std::string& copy, const std::string& key) {
  return "Instalación: copia del instalador en " + Quoted(copy) + ", entrada de Aplicaciones en " +
         Quoted(key);
}
inline std::string CopyForSettingsFailed(const std::string& copy) {
  return "Instalación: no se pudo copiar el instalador en " + Quoted(copy) +
         "; sin entrada en Aplicaciones (se desinstala desde el instalador)";
}
inline std::string CopyForSettingsWithoutProgram(const std::string& copy) {
  return "Instalación: no se copia el instalador en " + Quoted(copy) +
         ": su propio archivo no se pudo retener desde el inicio; sin entrada en Aplicaciones (se desinstala "
         "desde el instalador)";
}
inline constexpr const char* kInstallFinished = "Instalación: terminada";

// The uninstall.
inline constexpr const char* kUninstallStarted = "Desinstalación: comienza";
inline std::string DeletingFolders(const std::string& gameFolder, const std::string& menuFolder) {
  return "Desinstalación: se borran " + Quoted(gameFolder) + " y " + Quoted(menuFolder);
}
inline std::string KeysDeleted(bool gameKey, bool settingsEntry) {
  return std::string("Desinstalación: clave del juego ") + (gameKey ? "borrada" : "no borrada") +
         ", entrada de Aplicaciones " + (settingsEntry ? "borrada" : "no estaba o no se pudo borrar");
}
inline std::string DesktopShortcut(const std::string& link) {
  return "Desinstalación: acceso directo del escritorio " + Quoted(link);
}
// A level of a user's folder that another program made a link, a junction or no folder: nothing
// below it is deleted.
// A folder of the user's side (UserSideFolder.h) the elevated run does nothing in.
inline std::string UserSideFolderRefused(const std::string& value, const std::string& folder,
                                         const std::string& why) {
  return "Carpeta del usuario no usada: " + value + " " + Quoted(folder) + " " + why +
         "; no se crea, cambia ni borra nada en ella";
}
inline std::string GameFolderNotUnderProgramFiles(const std::string& folder) {
  return "Desinstalación: la carpeta del juego del registro " + Quoted(folder) +
         " no está dentro de la carpeta de archivos de programa del equipo; no se borra";
}
inline std::string ProgramFilesSetAside(const std::string& value, const std::string& taken) {
  return "Carpeta de archivos de programa: el valor " + Quoted(value) +
         " no es una ruta completa (una unidad y su raíz, o \\\\servidor\\recurso); se usa la del sistema " +
         Quoted(taken);
}
inline std::string UserFolderNotEntered(const std::string& folder) {
  return "Desinstalación: " + Quoted(folder) +
         " no es una carpeta normal (un enlace, una unión o algo puesto en su lugar); no se borra nada en "
         "ella";
}
inline constexpr const char* kUninstallFinished = "Desinstalación: terminada";

}  // namespace qf::logtexts
