/* The FreeType modules the driver registers: the TrueType driver over the sfnt tables, and the smooth
   (anti-aliasing) renderer. */
FT_USE_MODULE(FT_Driver_ClassRec, tt_driver_class)
FT_USE_MODULE(FT_Module_Class, sfnt_module_class)
FT_USE_MODULE(FT_Renderer_Class, ft_smooth_renderer_class)
