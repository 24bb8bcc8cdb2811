# The shader description language's scanner and grammar, generated at build
# time from ShaderScanner.l and ShaderGrammar.y into the build folder.
find_package(FLEX 2.6 REQUIRED)
find_package(BISON 3.0 REQUIRED)
set(_shaderlang_dir ${CMAKE_CURRENT_BINARY_DIR}/ShaderLanguage)
file(MAKE_DIRECTORY ${_shaderlang_dir})
BISON_TARGET(ShaderGrammar ${CMAKE_SOURCE_DIR}/Runtime/Shaders/Parser/ShaderGrammar.y
  ${_shaderlang_dir}/ShaderGrammar.cpp DEFINES_FILE ${_shaderlang_dir}/ShaderGrammar.hpp)
FLEX_TARGET(ShaderScanner ${CMAKE_SOURCE_DIR}/Runtime/Shaders/Parser/ShaderScanner.l
  ${_shaderlang_dir}/ShaderScanner.cpp)
ADD_FLEX_BISON_DEPENDENCY(ShaderScanner ShaderGrammar)
target_sources(korva_shaders PRIVATE ${BISON_ShaderGrammar_OUTPUTS} ${FLEX_ShaderScanner_OUTPUTS})
target_include_directories(korva_shaders PRIVATE ${_shaderlang_dir})
