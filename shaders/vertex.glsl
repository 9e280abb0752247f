#version 330 core
// Parts: unit meshes placed by "model", seen by the camera and by the light.
layout (location = 0) in vec3 aPos;
layout (location = 1) in vec3 aNormal;

uniform mat4 model;
uniform mat4 view;
uniform mat4 projection;
uniform mat4 lightSpaceMatrix; // read by the fragment stage

out vec3 FragPos;           // world space
out vec3 Normal;            // world space
out vec3 LocalPos;          // on the unit mesh, for placing the face
out vec3 LocalNormal;

void main()
{
    vec4 world = model * vec4(aPos, 1.0);
    FragPos = world.xyz;
    // Parts are stretched unevenly, so normals need the inverse transpose.
    Normal = mat3(transpose(inverse(model))) * aNormal;
    LocalPos = aPos;
    LocalNormal = aNormal;
    gl_Position = projection * view * world;
}
