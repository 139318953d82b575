#pragma once
// Every text the user sees, character for character. UTF-8. The archive component's own texts
// live with it (toolkit/ZipTexts.h) and are part of this set.

#include <cstdint>
#include <string>

#include "setup/texts/Settings.h"
#include "toolkit/ZipTexts.h"

namespace qf::texts {

inline std::string ApplicationTitle() { return std::string("Setup - Quillfen [") + kMakerSiteHost + "]"; }

// What a screen reader calls the picture buttons and the gauge.
inline constexpr const char* kInstallButtonName = "Instalar el juego";
inline constexpr const char* kUninstallButtonName = "Desinstalar el juego";
inline constexpr const char* kExitButtonName = "Salir";
inline constexpr const char* kGaugeName = "Progreso de la instalación";
// ...and what it calls a live button's default action, as the system's Spanish buttons name it.
inline constexpr const char* kPressAction = "Presionar";

inline constexpr const char* kStartLabel = "Iniciando la instalación...";
inline constexpr const char* kSearchingFolders = "Buscando carpetas de instalación...";
inline constexpr const char* kFoldersFound = "Rutas localizadas...";
inline constexpr const char* kUpdatingFolders = "Actualizando carpetas de instalación...";
inline constexpr const char* kInstallingGame = "Instalando el juego...";

inline constexpr const char* kCannotDeleteFile = "No puedo borrar el fichero ";

inline constexpr const char* kShortcutGameFailed = "No se ha podido crear el acceso directo al Juego";
inline constexpr const char* kShortcutDesktopFailed =
    "No se ha podido crear el acceso directo al Juego desde el escritorio";
inline constexpr const char* kShortcutHelpFailed = "No se ha podido crear el acceso directo a la Ayuda";
inline constexpr const char* kShortcutSiteFailed = "No se ha podido crear el acceso directo a ";

inline constexpr const char* kUninstallFailed = "Imposible desinstalar el juego.";
inline constexpr const char* kRegistryUpdateFailed = "Imposible actualizar el registro de windows.";
inline constexpr const char* kUninstalled = "El juego ha sido desinstalado";

// Told before anything is replaced; the figures are whole MB.
inline std::string NoSpaceOnDisk(std::uint64_t neededMb, std::uint64_t freeMb) {
  return "No hay espacio suficiente en el disco: el juego necesita " + std::to_string(neededMb) +
         " MB y quedan " + std::to_string(freeMb) + " MB libres.";
}
inline constexpr const char* kArchiveLacksGame = "El archivo quillfen.zip no contiene el juego.";
// A file of the game is held by another program (the game itself, a launcher, a virus scanner):
// nothing was deleted, and the user can try again once it is closed.
inline constexpr const char* kGameInUse = "Quillfen está en uso. Ciérrelo y vuelva a intentarlo.";
inline std::string CannotMakeInstallFolder(const std::string& folder) {
  return "No se ha podido crear la carpeta de instalación en " + folder + ".";
}
// The installer is bound to the archive it was distributed with, and this one is another.
inline constexpr const char* kArchiveNotTheDistributions =
    "El archivo quillfen.zip no es el de esta distribución. Descargue de nuevo el juego completo.";
// The archive could not be read through, or the system cannot compute its check.
inline constexpr const char* kArchiveUnchecked =
    "No se ha podido comprobar el archivo quillfen.zip, así que no se instala.";

// Started from Settings › Apps: no folder of the installer's own could be made for its copy in the
// temporary folder (each name tried was taken), so nothing was started.
inline constexpr const char* kTemporaryCopyNoPlace =
    "No se ha podido preparar la copia temporal del instalador: los nombres probados en la carpeta "
    "temporal ya estaban ocupados. No se ha iniciado nada; vuelva a intentarlo.";

// Why the system is asked to wait before logging off or shutting down.
inline constexpr const char* kBusyInstalling = "Instalando Quillfen…";
inline constexpr const char* kBusyUninstalling = "Desinstalando Quillfen…";

}  // namespace qf::texts
