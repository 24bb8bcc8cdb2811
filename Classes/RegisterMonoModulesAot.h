/* The ahead-of-time compiled managed modules linked into an executable.
 * A full-AOT build generates the definitions (cmake/Korva.cmake,
 * korva_full_aot); this header is shared by that generated C source and the
 * shell. */
#pragma once

#ifdef __cplusplus
extern "C"
{
#endif

    typedef struct KorvaAotModule
    {
        /* The assembly's name ("KorvaEngine", "mscorlib"). */
        const char* name;
        /* The variable that holds the information record its image exports. */
        void** info;
    } KorvaAotModule;

    /* The linked modules in link order; defined only in executables that link
     * compiled modules. */
    const KorvaAotModule* KorvaLinkedAotModules(int* count);
    /* Makes the runtime load the class library's copies that the modules were
     * compiled against (those with native callbacks marked for the compiler)
     * in place of the library's own files. */
    void KorvaLoadAotAssemblyFiles(void);
    /* Registers every linked module in link order, loads the library's
     * copies (KorvaLoadAotAssemblyFiles) and switches the runtime to AOT-only
     * mode. */
    void KorvaRegisterAotModules(void);

#ifdef __cplusplus
}
#endif
