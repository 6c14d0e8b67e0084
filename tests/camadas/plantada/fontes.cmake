# Which target of the folder each source belongs to, as the build writes it.
set(fontes_programa_integrador app/Programa.cpp)
set(fontes_janelas_framework app/Janelas.cpp)
