#pragma once
// The archive component's texts, as the user sees them: character for character, UTF-8.

namespace qf::texts {

inline constexpr const char* kZipNotSpecified = "Error - archivo zip no especificado!";
inline constexpr const char* kNotAZip = "Este no es un archivo Zip válido";
inline constexpr const char* kErrorMsgPrefix = "Error Msg: ";

// Why an archive entry was not extracted; the entry's name follows.
inline constexpr const char* kZipEntryUnsafeName =
    "Nombre no permitido, quedaría fuera de la carpeta de destino: ";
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
inline constexpr const char* kZipEntryReservedName =
    "Nombre reservado por Windows para un dispositivo, no se puede crear: ";
inline constexpr const char* kZipEntryThroughLink =
    "Una carpeta de la ruta es un enlace o una unión, no se escribe a través de ella en la entrada: ";
// The look before the install refuses the whole archive at this entry.
inline constexpr const char* kZipEntrySameName =
    "Otra entrada del archivo zip tiene el mismo nombre para Windows (que no distingue mayúsculas y "
    "minúsculas ni los puntos y espacios finales); no se instala nada. Entrada: ";
// These stop the extraction: no later entry is written.
inline constexpr const char* kZipEntryOverlapping =
    "Datos superpuestos a los de otra entrada (archivo zip manipulado); la instalación se detiene en la "
    "entrada: ";
inline constexpr const char* kZipStopDiskFull =
    "No queda espacio en el disco; la instalación se detiene en la entrada: ";
inline constexpr const char* kZipStopCannotWrite =
    "No se puede escribir en la carpeta de destino; la instalación se detiene en la entrada: ";

// Something went wrong inside the extraction that none of the above names; shown by the component.
inline constexpr const char* kZipOutOfMemory = "No hay memoria suficiente para extraer el archivo zip.";
inline constexpr const char* kZipUnexpectedError = "Error inesperado durante la extracción";

}  // namespace qf::texts
