/*
 * Fills the menu's table of built-in songs, which runPass indexes with the choice minus one, so
 * choice 2 picks the second entry.
 */
#include "dialogue/SongCatalogue.h"

const std::array<CatalogueSong, 3> songCatalogue = {{
    {"Stay With Me = 1", "Databaze_rytmus/Stay_With_Me.wav", "Databaze_rytmus/Stay_With_Me.txt",
     "Stay_With_Me.mid"},
    {"Heart of Courage = 2", "Databaze_rytmus/Heart_of_Courage.wav", "Databaze_rytmus/Heart_of_Courage.txt",
     "Heart_of_Courage.mid"},
    {"Akord G dur, D dur, e moll a C dur = 3", "Databaze_rytmus/g_d_e_c.wav", "Databaze_rytmus/g_d_e_c.txt",
     "g_d_e_c.mid"},
}};
