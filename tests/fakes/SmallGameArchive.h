#pragma once
// A small game as its archive holds it: a program, a help page and a data tree with an empty
// folder and an empty file, two of the entries compressed.

#include <string>

#include "fakes/ZipBuilder.h"

namespace qf {

inline std::string SmallGameArchive() {
  return ZipBuilder()
      .Add("quillfen.exe", "MZ game")
      .Add("leeme.htm", "<html>ayuda</html>", true)
      .Add("datos/", "")
      .Add("datos/niveles/nivel1.txt", std::string(5000, 'n'), true)
      .Add("datos/partidas/", "")
      .Add("datos/vacio.txt", "")
      .Bytes();
}

}  // namespace qf
