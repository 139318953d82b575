#pragma once
// Every text the user sees, character for character. UTF-8.

#include <string>

#include "setup/Settings.h"

namespace qf::texts {

inline std::string ApplicationTitle() { return std::string("Setup - Quillfen [") + kMakerSiteHost + "]"; }

// What a screen reader calls the picture buttons and the gauge.
inline constexpr const char* kInstallButtonName = "Instalar el juego";
inline constexpr const char* kUninstallButtonName = "Desinstalar el juego";
inline constexpr const char* kExitButtonName = "Salir";
inline constexpr const char* kGaugeName = "Progreso de la instalación";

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

inline constexpr const char* kZipNotSpecified = "Error - archivo zip no especificado!";
inline constexpr const char* kNotAZip = "Este no es un archivo Zip válido";
inline constexpr const char* kErrorMsgPrefix = "Error Msg: ";

// Why an archive entry was not extracted; the entry's name follows.
inline constexpr const char* kZipEntryUnsafeName = "Nombre no permitido, quedaría fuera de la carpeta de destino: ";
inline constexpr const char* kZipEntryEncrypted = "Entrada cifrada, no se puede extraer: ";
inline constexpr const char* kZipEntryUnsupportedMethod = "Método de compresión no admitido en la entrada: ";
inline constexpr const char* kZipEntryBadLocalHeader = "Cabecera local dañada en la entrada: ";
inline constexpr const char* kZipEntryTruncated = "Archivo zip incompleto en la entrada: ";
inline constexpr const char* kZipEntryDataError = "Datos comprimidos dañados en la entrada: ";
inline constexpr const char* kZipEntryCrcMismatch = "Error de CRC en la entrada: ";
inline constexpr const char* kZipEntrySizeMismatch = "Tamaño incorrecto en la entrada: ";
inline constexpr const char* kZipEntryReadFailed = "Error de lectura del archivo zip en la entrada: ";
inline constexpr const char* kZipEntryCannotMakeFolder = "No se puede crear la carpeta de la entrada: ";
inline constexpr const char* kZipEntryCannotCreateFile = "No se puede crear el archivo de la entrada: ";
inline constexpr const char* kZipEntryCannotWriteFile = "No se puede escribir el archivo de la entrada: ";

}  // namespace qf::texts
